/*
 * Hands the process's arguments to runQuillmere and returns its exit status.
 */
#include "QuillmereApp.h"

int main(int argc, char** argv)
{
    return quillmere::runQuillmere(argc, argv);
}
