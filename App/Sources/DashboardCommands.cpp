/*
 * Builds the dashboard window's menu actions once, each kept by a text key or by section, and
 * wires each trigger to a callback in Actions or to a notice the page listens for. The constructor
 * makes every action and then evaluates. addMenus later places the same actions into four menus
 * and evaluates again, so the new menus get titles. evaluate is the one place that sets labels,
 * the update item's enabled state and the model's open callbacks. It therefore runs on each model
 * change signal, on setUpdater and each time the application menu is about to show.
 */
#include "DashboardCommands.h"

#include "AppModel.h"
#include "DashboardNotices.h"
#include "Strings.h"
#include "UpdaterControls.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace quillmere {

DashboardCommands::DashboardCommands(AppModel& model, UpdaterControls* updater, DashboardNotices& notices,
                                     Actions actions, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_updater(updater)
    , m_notices(notices)
    , m_actions(std::move(actions))
{
    // The update item has no shortcut. With no updater its trigger does nothing, and evaluate
    // leaves it disabled.
    make(QStringLiteral("updates"), {}, [this] {
        if (m_updater)
            m_updater->checkForUpdates();
    });
    // Ctrl+0 opens the dashboard; the page's zoom keys leave it alone.
    make(QStringLiteral("open"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { m_actions.openDashboard(); });
    make(QStringLiteral("refresh"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { m_actions.postRefresh(); });
    // Export and print go through openAndPost, so the window exists before the script notice is
    // emitted.
    make(QStringLiteral("export"), QKeySequence(Qt::CTRL | Qt::Key_E),
         [this] { openAndPost([this] { emit m_notices.runDashboardScript(exportScript); }); });
    make(QStringLiteral("print"), QKeySequence(Qt::CTRL | Qt::Key_P),
         [this] { openAndPost([this] { emit m_notices.runDashboardScript(printScript); }); });
    // Section items are made outside make and kept in their own map. evaluate titles them with
    // DashboardSections::title rather than a text key, and action(QString) cannot find them.
    for (const DashboardSection section : DashboardSections::allCases) {
        auto* item = new QAction(this);
        item->setShortcut(DashboardSections::shortcut(section));
        connect(item, &QAction::triggered, this,
                [this, section] { openAndPost([this, section] { emit m_notices.showDashboardSection(section); }); });
        m_sectionActions[section] = item;
    }
    // No trigger here: the sidebar reacts to toggled, which carries the new checked state. It
    // starts checked, so its first label is the sidebar.hide text.
    QAction* sidebar = make(QStringLiteral("sidebar"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), nullptr);
    sidebar->setCheckable(true);
    sidebar->setChecked(true);
    // Relabel first, so the item already reads show or hide by its new state when listeners get
    // the signal.
    connect(sidebar, &QAction::toggled, this, [this](bool on) {
        evaluate();
        emit sidebarToggled(on);
    });
    make(QStringLiteral("feedback.menu"), {}, [this] { m_model.openFeedback(); });
    make(QStringLiteral("feedback.support"), {}, [this] { m_actions.openUrl(supportPage); });

    // A change the model publishes can change a label or the update check's state.
    for (auto changed : {&AppModel::settingsChanged, &AppModel::snapshotChanged, &AppModel::readingCountChanged,
                         &AppModel::availableUpdateChanged, &AppModel::settingsTabChanged,
                         &AppModel::opensAtLoginChanged})
        connect(&m_model, changed, this, &DashboardCommands::evaluate);
    // No menus exist yet, so this only labels actions and fills the model's callbacks; addMenus
    // evaluates again for the titles.
    evaluate();
}

// Registers the item under key for action() and for evaluate's labels. An empty shortcut or an
// empty trigger leaves that part unset. A repeated key replaces the map entry, leaving the earlier
// item owned by this object but no longer labelled.
QAction* DashboardCommands::make(const QString& key, const QKeySequence& shortcut, std::function<void()> trigger)
{
    auto* item = new QAction(this);
    item->setObjectName(key);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    if (trigger)
        connect(item, &QAction::triggered, this, std::move(trigger));
    m_actionsByKey[key] = item;
    return item;
}

// Used by export, print and every section item.
void DashboardCommands::openAndPost(const std::function<void()>& post)
{
    // The window first: an open one listens at once; one made now was not
    // listening when the notice went out, and shows its first section.
    m_actions.openDashboard();
    post();
}

// The sidebar's label key follows its checked state: checked gives sidebar.hide, unchecked
// sidebar.show.
void DashboardCommands::evaluate()
{
    const Strings text(m_model.settings().language);
    for (const auto& [key, item] : m_actionsByKey) {
        if (key == QLatin1String("sidebar"))
            item->setText(text(item->isChecked() ? QStringLiteral("sidebar.hide") : QStringLiteral("sidebar.show")));
        else
            item->setText(text(key));
    }
    for (const auto& [section, item] : m_sectionActions)
        item->setText(DashboardSections::title(section, text));
    // Disabled when no updater is set and also when the updater reports it cannot check now.
    action(QStringLiteral("updates"))->setEnabled(m_updater && m_updater->canCheckForUpdates());
    const QStringList titles = {text(QStringLiteral("title")), text(QStringLiteral("menu.file")),
                                text(QStringLiteral("menu.view")), text(QStringLiteral("menu.help"))};
    // Titles pair with m_menus by index, and the loop stops at the shorter list, so before
    // addMenus no title is set.
    for (int i = 0; i < m_menus.size() && i < titles.size(); ++i)
        m_menus[i]->setTitle(titles[i]);

    // Rewritten on every evaluation, so the model's open callbacks match m_actions again after
    // each one.
    m_model.openDashboard = m_actions.openDashboard;
    m_model.openSettings = m_actions.openSettings;
    m_model.openFeedback = m_actions.openFeedback;
}

void DashboardCommands::setUpdater(UpdaterControls* updater)
{
    m_updater = updater;
    evaluate();
}

void DashboardCommands::addMenus(QMenuBar& bar)
{
    // Menus are added untitled; the evaluate call at the end sets their titles.
    QMenu* application = bar.addMenu(QString());
    application->addAction(action(QStringLiteral("updates")));
    // The updater's state is read again each time the menu opens.
    connect(application, &QMenu::aboutToShow, this, &DashboardCommands::evaluate);

    QMenu* file = bar.addMenu(QString());
    file->addAction(action(QStringLiteral("open")));
    file->addAction(action(QStringLiteral("refresh")));
    file->addSeparator();
    file->addAction(action(QStringLiteral("export")));
    file->addAction(action(QStringLiteral("print")));

    QMenu* view = bar.addMenu(QString());
    for (const DashboardSection section : DashboardSections::allCases)
        view->addAction(action(section));
    view->addSeparator();
    view->addAction(action(QStringLiteral("sidebar")));

    QMenu* help = bar.addMenu(QString());
    help->addAction(action(QStringLiteral("feedback.menu")));
    help->addAction(action(QStringLiteral("feedback.support")));

    // This order must match the titles list in evaluate, which pairs them by index.
    m_menus = {application, file, view, help};
    evaluate();
}

// Returns nullptr for an unknown key; section items are reached only through the other overload.
QAction* DashboardCommands::action(const QString& key) const
{
    const auto found = m_actionsByKey.find(key);
    return found == m_actionsByKey.end() ? nullptr : found->second;
}

QAction* DashboardCommands::action(DashboardSection section) const
{
    // at throws std::out_of_range for a section missing from the map; every section in allCases
    // was added by the constructor.
    return m_sectionActions.at(section);
}

} // namespace quillmere
