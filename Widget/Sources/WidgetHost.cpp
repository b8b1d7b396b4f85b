/*
 * Keeps one provider timeline for all placed widgets, and one window with its own
 * BatteryWidgetView for each placement. reload() fetches the timeline and arms the reload timer.
 * showDueEntry() pushes the entry whose date has come to every view and arms the timer for the
 * next one, and both timers call these two methods again. Placements are written to the shared
 * container when a family changes or a widget comes or goes, and half a second after windows stop
 * moving. start() reloads first, so windows made from saved placements already get the shown
 * entry.
 */
#include "WidgetHost.h"
#include "QuillmereWidget.h"
#include "WidgetLog.h"

#include "QuillmereCore/AtomicFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUuid>

#include <algorithm>

namespace quillmere {
namespace {

// Where a new widget goes when none stands there yet: from the top-left
// corner of the desktop, each further one beside the last.
constexpr int placementMargin = 24;

} // namespace

WidgetHost::WidgetHost(Surroundings surroundings, QObject* parent)
    : QObject(parent)
    , m_surroundings(std::move(surroundings))
{
    connect(&m_nextEntry, &BootClockTimer::fired, this, &WidgetHost::showDueEntry);
    connect(&m_reload, &BootClockTimer::fired, this, &WidgetHost::reload);
    m_saveTimer.setSingleShot(true);
    // A move fires many position changes; restarting this timer on each one writes the file once,
    // half a second after the last.
    m_saveTimer.setInterval(500);
    connect(&m_saveTimer, &QTimer::timeout, this, &WidgetHost::savePlacements);
}

WidgetHost::~WidgetHost()
{
    // A move the user just made is kept, even when the host ends right after it.
    if (m_saveTimer.isActive())
        savePlacements();
}

void WidgetHost::start(WidgetFamily family)
{
    reload();
    const std::vector<WidgetPlacement> saved = WidgetPlacements::load(m_surroundings.container);
    for (const WidgetPlacement& placement : saved)
        show(placement);
    // Only a host with no saved widgets makes a fresh one, which place saves at once.
    if (saved.empty())
        place(family);
}

void WidgetHost::place(WidgetFamily family)
{
    // The fresh id is what family changes and removal later look the widget up by.
    show(WidgetPlacement {QUuid::createUuid().toString(QUuid::WithoutBraces), family, nextPosition()});
    savePlacements();
}

QPoint WidgetHost::nextPosition() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint corner = screen ? screen->availableGeometry().topLeft() : QPoint();
    int x = corner.x() + placementMargin;
    // Places the new widget right of the rightmost window; a window at x 48 with width 170 puts
    // the next one at 242.
    for (const auto& placed : m_placed)
        x = std::max(x, placed->window->x() + placed->window->width() + placementMargin);
    return QPoint(x, corner.y() + placementMargin);
}

void WidgetHost::show(WidgetPlacement placement)
{
    auto placed = std::make_unique<Placed>();
    // Before any timeline is loaded, the view starts from an empty entry at now.
    placed->view = std::make_unique<BatteryWidgetView>(shownEntry().value_or(BatteryEntry {m_surroundings.now(), {}}),
                                                       placement.family, m_surroundings.now);
    placed->window = std::make_unique<WidgetWindow>(placed->view.get());
    WidgetWindow* window = placed->window.get();
    // A place on a screen that is gone would hide the widget: it then starts
    // anew beside the others.
    if (placement.position && !QGuiApplication::screenAt(*placement.position + QPoint(1, 1)))
        placement.position = nextPosition();
    if (placement.position)
        window->setPosition(*placement.position);
    const QString id = placement.id;
    connect(window, &WidgetWindow::familyChosen, this, [this, id](WidgetFamily family) { setFamily(id, family); });
    // Queued, so the window is not destroyed while it is still emitting its own signal.
    connect(window, &WidgetWindow::removeRequested, this, [this, id] { remove(id); }, Qt::QueuedConnection);
    connect(window, &WidgetWindow::moved, this, &WidgetHost::saveSoon);
    connect(window, &QWindow::xChanged, this, &WidgetHost::saveSoon);
    connect(window, &QWindow::yChanged, this, &WidgetHost::saveSoon);
    placed->placement = std::move(placement);
    m_placed.push_back(std::move(placed));
    window->show();
}

void WidgetHost::setFamily(const QString& id, WidgetFamily family)
{
    Placed* placed = find(id);
    if (!placed || placed->placement.family == family)
        return;
    placed->placement.family = family;
    placed->window->setFamily(family);
    savePlacements();
}

void WidgetHost::remove(const QString& id)
{
    const auto found = std::find_if(m_placed.begin(), m_placed.end(),
                                    [&id](const auto& placed) { return placed->placement.id == id; });
    if (found == m_placed.end())
        return;
    // Erasing the unique pointer destroys the window and its view.
    m_placed.erase(found);
    savePlacements();
    // emptied fires only when the last widget goes, never for a host that was already empty.
    if (m_placed.empty())
        emit emptied();
}

WidgetHost::Placed* WidgetHost::find(const QString& id)
{
    for (const auto& placed : m_placed) {
        if (placed->placement.id == id)
            return placed.get();
    }
    return nullptr;
}

void WidgetHost::saveSoon()
{
    m_saveTimer.start();
}

void WidgetHost::savePlacements()
{
    m_saveTimer.stop();
    std::vector<WidgetPlacement> placements;
    for (const auto& placed : m_placed) {
        // Positions are read back from the windows at save time, so every move since the last save
        // is included.
        placed->placement.position = placed->window->position();
        placements.push_back(placed->placement);
    }
    try {
        WidgetPlacements::save(m_surroundings.container, placements);
    } catch (const FileWriteError& error) {
        qCWarning(widgetLog(), "Placed widgets not saved: %s", error.what());
    }
}

void WidgetHost::reloadTimelines(const QString& kind)
{
    if (kind != QuillmereWidget::kind) {
        qCDebug(widgetLog(), "Reload of another kind of widget ignored: %s", qUtf8Printable(kind));
        return;
    }
    reload();
}

QList<WidgetConfiguration> WidgetHost::configurations() const
{
    QList<WidgetConfiguration> configurations;
    for (const auto& placed : m_placed)
        configurations.append(WidgetConfiguration {QuillmereWidget::kind, rawWord(placed->placement.family)});
    return configurations;
}

std::optional<BatteryEntry> WidgetHost::shownEntry() const
{
    if (!m_timeline || m_timeline->entries.empty())
        return std::nullopt;
    // at() relies on m_shown lying inside the current entries, which showDueEntry keeps true by
    // recomputing it after every reload.
    return m_timeline->entries.at(m_shown);
}

std::vector<WidgetWindow*> WidgetHost::windows() const
{
    std::vector<WidgetWindow*> windows;
    for (const auto& placed : m_placed)
        windows.push_back(placed->window.get());
    return windows;
}

void WidgetHost::reload()
{
    m_timeline = m_surroundings.provider.timeline();
    // Clamped at zero, so a reload date already past reloads at once instead of getting a negative
    // wait.
    m_reload.startAfter(std::max(0.0, m_timeline->reloadAfter - m_surroundings.now()));
    showDueEntry();
}

void WidgetHost::showDueEntry()
{
    m_nextEntry.stop();
    if (!m_timeline || m_timeline->entries.empty())
        return;
    // The last entry whose date has come; the first one until then.
    const double now = m_surroundings.now();
    const std::vector<BatteryEntry>& entries = m_timeline->entries;
    // Example: with entries dated 1000 and 3401 and the clock at 2000, index 0 is shown and the
    // timer waits 1401 s. When it fires at 3401, index 1 is shown and no timer is armed, leaving
    // the reload timer to fetch the next timeline.
    m_shown = 0;
    while (m_shown + 1 < entries.size() && entries[m_shown + 1].date <= now)
        ++m_shown;
    for (const auto& placed : m_placed)
        placed->view->setEntry(entries[m_shown]);
    if (m_shown + 1 < entries.size())
        m_nextEntry.startAfter(entries[m_shown + 1].date - now);
}

} // namespace quillmere
