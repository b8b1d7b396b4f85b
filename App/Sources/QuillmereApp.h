#pragma once

namespace quillmere {

// The application's entry: "--unregister-agent" unregisters the agent,
// prints the outcome and returns 0 or 1 before any window or service exists;
// a second launch asks the running application to reopen and returns 0;
// otherwise the application runs until it quits.
int runQuillmere(int& argc, char** argv);

} // namespace quillmere
