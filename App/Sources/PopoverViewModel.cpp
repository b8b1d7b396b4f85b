/*
 * Turns the model's latest widget snapshot, overridden field by field by any live figures, into
 * the popover's texts, colours and maps for QML. Live charge, mode, adapter and battery figures
 * from setLiveFigures take priority over the snapshot's. The state, glyph, cell and sections read
 * them through charge(), mode(), battery() and adapter(), while time left, drain, power and health
 * come from the snapshot alone. Snapshot and settings changes, theme changes, live figures and the
 * explanation toggle all emit changed(). Buttons that open another window first ask the popover to
 * close.
 */
#include "PopoverViewModel.h"

#include "Shared/BatteryCell.h"
#include "Shared/SymbolItem.h"

#include "AppLog.h"
#include "AppModel.h"
#include "IconTile.h"

#include "QuillmereCore/NightText.h"
#include "QuillmereCore/Signal.h"
#include "QuillmereCore/SystemClock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>

#include <limits>

namespace quillmere {
namespace {

// Bidirectional marks: a figure with its unit reads left to right also in a
// right-to-left window, whatever letter it holds.
QString popoverLeftToRight(const QString& figure)
{
    return QStringLiteral("\u200E") + figure;
}

// Only rows marked as figures get the mark; plain text rows keep their language's direction.
QVariantMap popoverRowMap(const SectionRow& row)
{
    return {{QStringLiteral("name"), row.name},
            {QStringLiteral("title"), row.title},
            {QStringLiteral("value"), row.figure ? popoverLeftToRight(row.value) : row.value}};
}

QVariantList popoverRowList(const std::vector<SectionRow>& rows)
{
    QVariantList list;
    for (const SectionRow& row : rows)
        list.append(popoverRowMap(row));
    return list;
}

} // namespace

PopoverViewModel::PopoverViewModel(AppModel* model, Surroundings surroundings, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_surroundings(std::move(surroundings))
    , m_theme(new Theme(Theme::isDark(QGuiApplication::palette()), this))
{
    // A missing clock or terminate function gets a default here, so later calls to now() and
    // terminate() need no check.
    if (!m_surroundings.now)
        m_surroundings.now = systemClockSeconds;
    if (!m_surroundings.terminate)
        m_surroundings.terminate = [] { QCoreApplication::quit(); };
    registerViewTypes();
    // A null model is allowed: there is then no snapshot, the texts are English, and the open,
    // report and settings actions only ask the popover to close.
    if (model) {
        connect(model, &AppModel::snapshotChanged, this, &PopoverViewModel::changed);
        connect(model, &AppModel::settingsChanged, this, &PopoverViewModel::changed);
    }
    connect(m_theme, &Theme::darkChanged, this, &PopoverViewModel::changed);
}

void PopoverViewModel::registerViewTypes()
{
    // The function-local static runs the registrations once per process, however many view models
    // are built.
    static const bool registered = [] {
        qmlRegisterType<IconTile>("Quillmere", 1, 0, "IconTile");
        qmlRegisterType<SymbolItem>("Quillmere", 1, 0, "SymbolIcon");
        BatteryCell::registerType();
        return true;
    }();
    Q_UNUSED(registered);
}

// All four live figures are replaced together; a nullopt in any of them lets that one fall back to
// the snapshot.
void PopoverViewModel::setLiveFigures(std::optional<int> charge, std::optional<AdapterFigures> adapter,
                                      std::optional<BatteryFigures> battery, std::optional<PowerMode> mode)
{
    m_liveCharge = charge;
    m_liveAdapter = std::move(adapter);
    m_liveBattery = std::move(battery);
    m_liveMode = mode;
    emit changed();
}

const WidgetSnapshot* PopoverViewModel::snapshot() const
{
    // Null while there is no model or the model has no snapshot yet; every snapshot-based getter
    // checks this first.
    if (!m_model || !m_model->snapshot())
        return nullptr;
    return &*m_model->snapshot();
}

Strings PopoverViewModel::text() const
{
    return Strings(m_model ? m_model->settings().language : Language::english);
}

bool PopoverViewModel::rightToLeft() const
{
    return text().rightToLeft();
}

Theme* PopoverViewModel::theme() const
{
    return m_theme;
}

bool PopoverViewModel::hasSnapshot() const
{
    return snapshot() != nullptr;
}

QString PopoverViewModel::title() const
{
    return text()(QStringLiteral("title"));
}

QString PopoverViewModel::waiting() const
{
    return text()(QStringLiteral("waiting"));
}

// The live charge wins; without it the snapshot's 64-bit charge is clamped into int, and without a
// snapshot the charge is 0.
int PopoverViewModel::charge() const
{
    if (m_liveCharge)
        return *m_liveCharge;
    const WidgetSnapshot* s = snapshot();
    if (!s)
        return 0;
    return int(std::clamp<std::int64_t>(s->current.charge, std::numeric_limits<int>::min(),
                                         std::numeric_limits<int>::max()));
}

PowerMode PopoverViewModel::mode() const
{
    if (m_liveMode)
        return *m_liveMode;
    const WidgetSnapshot* s = snapshot();
    // With neither a live mode nor a snapshot, the popover shows on battery.
    return s ? s->current.mode() : PowerMode::onBattery;
}

bool PopoverViewModel::atLimit() const
{
    const WidgetSnapshot* s = snapshot();
    if (!s || mode() != PowerMode::notCharging || !s->current.chargeLimit)
        return false;
    // Written so that no limit a file holds can overflow the subtraction.
    const std::int64_t limit = *s->current.chargeLimit;
    // With a limit of 80, a charge of 79, 80 or more counts as at the limit, but 78 does not; this
    // holds only when not charging and the snapshot has a limit.
    const std::int64_t shown = charge();
    return shown >= limit || shown == limit - 1;
}

bool PopoverViewModel::delayed() const
{
    const WidgetSnapshot* s = snapshot();
    // Whether the snapshot is stale is decided against the clock; with no snapshot the badge reads
    // live.
    return s && s->isStale(m_surroundings.now());
}

PopoverViewModel::State PopoverViewModel::state() const
{
    // Charging at 100% or more reads "Finishing charge". The key is later looked up in Strings by
    // stateText, and the bool marks the on-battery colour that chargeMap uses.
    switch (mode()) {
    case PowerMode::charging:
        return {charge() < 100 ? QStringLiteral("Charging") : QStringLiteral("Finishing charge"), false};
    case PowerMode::fullyCharged: return {QStringLiteral("Fully charged"), false};
    case PowerMode::notCharging:
        return {atLimit() ? QStringLiteral("At charge limit") : QStringLiteral("On hold"), false};
    case PowerMode::onBattery: return {QStringLiteral("On battery"), true};
    }
    // Reached only for a mode value outside the four cases; it gives an empty key.
    return {};
}

QString PopoverViewModel::stateText() const
{
    return text()(state().key);
}

QString PopoverViewModel::badgeText() const
{
    return text()(delayed() ? QStringLiteral("delayed") : QStringLiteral("live"));
}

QString PopoverViewModel::badgeHelp() const
{
    return text()(delayed() ? QStringLiteral("delayed.help") : QStringLiteral("live.help"));
}

bool PopoverViewModel::explainStatus() const
{
    return m_explainStatus;
}

// Empty unless the user toggled the explanation and a snapshot exists. The reading time is shown
// as a short time without the date, in the surroundings' time zone, inside the delayed or live
// reason.
QString PopoverViewModel::explanation() const
{
    const WidgetSnapshot* s = snapshot();
    if (!m_explainStatus || !s)
        return {};
    const Strings strings = text();
    const QString time = strings.date(s->readAt(), Strings::DateStyle::omitted, Strings::TimeStyle::shortened,
                                      m_surroundings.timeZone);
    return strings.format(delayed() ? QStringLiteral("delayed.why") : QStringLiteral("live.why"), {time});
}

QString PopoverViewModel::cellGlyph() const
{
    // Both plugged-in modes that are not charging share the plug glyph; on battery the cell has no
    // glyph.
    switch (mode()) {
    case PowerMode::charging: return QStringLiteral("bolt.fill");
    case PowerMode::fullyCharged:
    case PowerMode::notCharging: return QStringLiteral("powerplug.fill");
    case PowerMode::onBattery: return {};
    }
    return {};
}

BatteryFigures PopoverViewModel::battery() const
{
    // Live battery figures replace the snapshot's as a whole; with neither, a default-constructed
    // BatteryFigures is returned.
    if (m_liveBattery)
        return *m_liveBattery;
    const WidgetSnapshot* s = snapshot();
    return s ? BatteryFigures::fromSnapshot(s->current) : BatteryFigures();
}

std::optional<AdapterFigures> PopoverViewModel::adapter() const
{
    // An empty live adapter does not hide the snapshot's figures; the snapshot's are used then.
    if (m_liveAdapter)
        return m_liveAdapter;
    const WidgetSnapshot* s = snapshot();
    return s ? AdapterFigures::fromSnapshot(s->current) : std::nullopt;
}

PopoverViewModel::Tile PopoverViewModel::flowTile(const WidgetSnapshot& s) const
{
    const Strings strings = text();
    const QString toFull = strings(QStringLiteral("toFull"));
    switch (mode()) {
    case PowerMode::onBattery: {
        // On battery the tile shows time left from the snapshot's hours, given in seconds (1.5
        // hours is 5400), with the drain rate per hour as detail when it is known.
        Tile tile {QStringLiteral("flow"), strings(QStringLiteral("timeLeft")),
                   s.hoursLeft ? strings.duration(*s.hoursLeft * 3600) : missingFigure, std::nullopt};
        if (s.drainRate)
            tile.detail = strings.format(QStringLiteral("perHour"), {*s.drainRate});
        return tile;
    }
    case PowerMode::charging: {
        // The estimate comes through battery(), so live minutes replace the snapshot's; 90 minutes
        // are passed as 5400 seconds, and no estimate reads as estimating.
        const std::optional<std::int64_t> minutes = battery().minutesToFull;
        return {QStringLiteral("flow"), toFull,
                minutes ? strings.duration(double(*minutes) * 60) : strings(QStringLiteral("estimating")),
                std::nullopt};
    }
    case PowerMode::fullyCharged: return {QStringLiteral("flow"), toFull, strings(QStringLiteral("full")), std::nullopt};
    case PowerMode::notCharging: {
        // Not charging reuses the "On hold" text; the limit detail appears only while atLimit
        // holds.
        Tile tile {QStringLiteral("flow"), toFull, strings(QStringLiteral("On hold")), std::nullopt};
        if (atLimit() && s.current.chargeLimit)
            tile.detail = strings.format(QStringLiteral("limit"), {qlonglong(*s.current.chargeLimit)});
        return tile;
    }
    }
    return {};
}

std::vector<PopoverViewModel::Tile> PopoverViewModel::tiles() const
{
    const WidgetSnapshot* s = snapshot();
    if (!s)
        return {};
    const Strings strings = text();
    // Health comes straight from the snapshot as a percent, and the condition text itself is used
    // as a Strings key.
    Tile health {QStringLiteral("health"), strings(QStringLiteral("health")),
                 QString::number(s->current.health) + QLatin1Char('%'), std::nullopt};
    // A battery that names no condition gets no detail rather than an empty line.
    if (!s->current.condition.isEmpty())
        health.detail = strings(s->current.condition);
    // The order is power, flow, health, and tileList keeps it.
    return {
        {QStringLiteral("power"), strings(QStringLiteral("power")),
         s->powerWatts ? strings.watts(*s->powerWatts) : missingFigure, std::nullopt},
        flowTile(*s),
        health,
    };
}

std::optional<BatterySection> PopoverViewModel::batterySection() const
{
    if (!snapshot())
        return std::nullopt;
    // The section needs a snapshot even when live battery figures exist.
    return BatterySection(battery(), text(), m_surroundings.numbers);
}

std::optional<AdapterSection> PopoverViewModel::adapterSection() const
{
    const std::optional<AdapterFigures> figures = adapter();
    // Needs both a snapshot and adapter figures, live or from the snapshot; without either there
    // is no adapter section.
    if (!snapshot() || !figures)
        return std::nullopt;
    return AdapterSection(*figures, mode(), charge(), atLimit(), text(), m_surroundings.numbers);
}

std::optional<TopAppsSection> PopoverViewModel::topAppsSection() const
{
    const WidgetSnapshot* s = snapshot();
    // An absent or empty list of top apps gives no section rather than an empty one.
    if (!s || !s->topApps || s->topApps->empty())
        return std::nullopt;
    return TopAppsSection(*s->topApps, text());
}

std::optional<PopoverViewModel::SleepLine> PopoverViewModel::sleepLine() const
{
    const WidgetSnapshot* s = snapshot();
    if (!s)
        return std::nullopt;
    const Strings strings = text();
    // A recent night report wins over the last-sleep summary; an unusual night is toned orange,
    // any other indigo.
    if (s->night && s->night->isRecent(m_surroundings.now())) {
        return SleepLine {NightText(strings.language).line(*s->night, true),
                          s->night->isUnusual() ? QStringLiteral("orange") : QStringLiteral("indigo")};
    }
    if (s->lastSleep) {
        const WidgetSnapshot::Sleep& sleep = *s->lastSleep;
        // The last-sleep line formats the duration, the drain drop (or the missing-figure mark)
        // and the count of dark wakes.
        return SleepLine {strings.format(QStringLiteral("lastSleep"),
                                         {strings.duration(double(sleep.seconds)),
                                          sleep.drain ? NightText::drop(*sleep.drain) : missingFigure,
                                          qlonglong(sleep.darkWakes)}),
                          QStringLiteral("indigo")};
    }
    return std::nullopt;
}

QVariantMap PopoverViewModel::inkMap() const
{
    const bool dark = m_theme->dark();
    // Ink is white on dark and black on light at the given opacity; secondary and tertiary differ
    // slightly between the two themes.
    const auto ink = [dark](float opacity) {
        return dark ? QColor::fromRgbF(1, 1, 1, opacity) : QColor::fromRgbF(0, 0, 0, opacity);
    };
    return {{QStringLiteral("primary"), ink(0.85F)},
            {QStringLiteral("secondary"), ink(dark ? 0.55F : 0.5F)},
            {QStringLiteral("tertiary"), ink(dark ? 0.25F : 0.26F)},
            {QStringLiteral("track"), ink(0.08F)}};
}

QVariantMap PopoverViewModel::sizes() const
{
    return {{QStringLiteral("width"), width}, {QStringLiteral("padding"), padding}, {QStringLiteral("spacing"), spacing}};
}

QVariantMap PopoverViewModel::badgeMap() const
{
    const bool late = delayed();
    // A delayed badge is amber; a live one takes the secondary ink.
    return {{QStringLiteral("text"), badgeText()},
            {QStringLiteral("help"), badgeHelp()},
            {QStringLiteral("delayed"), late},
            {QStringLiteral("color"), late ? m_theme->amberColor() : inkMap().value(QStringLiteral("secondary"))}};
}

QVariantMap PopoverViewModel::chargeMap() const
{
    // The figure and the percent sign are separate entries; the state colour is blue on battery
    // and the accent colour otherwise.
    return {{QStringLiteral("figure"), QString::number(charge())},
            {QStringLiteral("percent"), QStringLiteral("%")},
            {QStringLiteral("state"), stateText()},
            {QStringLiteral("stateColor"), state().onBattery ? m_theme->blueColor() : m_theme->accentColor()}};
}

QVariantMap PopoverViewModel::cellMap() const
{
    const bool dark = m_theme->dark();
    // The tint comes from Theme::fill for the mode and charge, resolved for the current dark or
    // light theme.
    return {{QStringLiteral("charge"), charge()},
            {QStringLiteral("tint"), Theme::fill(mode(), charge()).resolved(dark)},
            {QStringLiteral("ink"), dark ? QColor(Qt::white) : QColor(Qt::black)},
            {QStringLiteral("height"), cellHeight},
            {QStringLiteral("glyph"), cellGlyph()},
            {QStringLiteral("glyphInk"), m_theme->onToneColor()}};
}

QVariantList PopoverViewModel::tileList() const
{
    QVariantList list;
    for (const Tile& tile : tiles()) {
        // The health and power figures read left to right; a duration keeps
        // its language's order of hours and minutes.
        const bool figure = tile.name != QLatin1String("flow");
        list.append(QVariantMap {{QStringLiteral("name"), tile.name},
                                 {QStringLiteral("title"), tile.title},
                                 {QStringLiteral("value"), figure ? popoverLeftToRight(tile.value) : tile.value},
                                 {QStringLiteral("detail"), tile.detail.value_or(QString())}});
    }
    return list;
}

QVariantMap PopoverViewModel::batteryMap() const
{
    const std::optional<BatterySection> section = batterySection();
    if (!section)
        return {};
    QVariantMap map {{QStringLiteral("title"), section->title}, {QStringLiteral("rows"), popoverRowList(section->rows)}};
    // Capacity values get the left-to-right mark like any other figure; the fraction passes
    // unchanged.
    if (section->capacity) {
        const BatterySection::Capacity& capacity = *section->capacity;
        map.insert(QStringLiteral("capacity"),
                   QVariantMap {{QStringLiteral("maxTitle"), capacity.maxTitle},
                                {QStringLiteral("maxValue"), popoverLeftToRight(capacity.maxValue)},
                                {QStringLiteral("designTitle"), capacity.designTitle},
                                {QStringLiteral("designValue"), popoverLeftToRight(capacity.designValue)},
                                {QStringLiteral("fraction"), capacity.fraction}});
    }
    return map;
}

QVariantMap PopoverViewModel::adapterMap() const
{
    const std::optional<AdapterSection> section = adapterSection();
    if (!section)
        return {};
    // Current and voltage share one row list, and a missing split becomes an empty string.
    QVariantMap map {
        {QStringLiteral("title"), section->title},
        {QStringLiteral("line"), section->line},
        {QStringLiteral("charging"), popoverRowMap(section->charging)},
        {QStringLiteral("chargingColor"), section->chargingTone == AdapterSection::Tone::amber
                                              ? m_theme->amberColor()
                                              : m_theme->accentColor()},
        {QStringLiteral("power"), popoverRowMap(section->power)},
        {QStringLiteral("rows"), popoverRowList({section->current, section->voltage})},
        {QStringLiteral("gaugeMinimum"), AdapterSection::gaugeMinimumWidth},
        {QStringLiteral("split"), section->split.value_or(QString())},
    };
    // The gauge entry is added only when the section has one.
    if (section->gauge)
        map.insert(QStringLiteral("gauge"), *section->gauge);
    return map;
}

QVariantMap PopoverViewModel::topAppsMap() const
{
    const std::optional<TopAppsSection> section = topAppsSection();
    if (!section)
        return {};
    QVariantList rows;
    // Each app's figure reads left to right; the name, app and bar width pass unchanged.
    for (const TopAppsSection::Row& row : section->rows) {
        rows.append(QVariantMap {{QStringLiteral("name"), row.name},
                                 {QStringLiteral("app"), row.app},
                                 {QStringLiteral("barWidth"), row.barWidth},
                                 {QStringLiteral("figure"), popoverLeftToRight(row.figure)}});
    }
    return {{QStringLiteral("title"), section->title},
            {QStringLiteral("unit"), section->unit},
            {QStringLiteral("barTrack"), TopAppsSection::barTrack},
            {QStringLiteral("barHeight"), TopAppsSection::barHeight},
            {QStringLiteral("rows"), rows}};
}

QVariantMap PopoverViewModel::sleepLineMap() const
{
    const std::optional<SleepLine> line = sleepLine();
    if (!line)
        return {};
    // The tone is a colour name, orange or indigo, for QML.
    return {{QStringLiteral("text"), line->text}, {QStringLiteral("tone"), line->tone}};
}

QVariantMap PopoverViewModel::actionsMap() const
{
    const Strings strings = text();
    return {{QStringLiteral("open"), strings(QStringLiteral("open"))},
            {QStringLiteral("refresh"), strings(QStringLiteral("refresh.help"))},
            {QStringLiteral("report"), strings(QStringLiteral("feedback.menu"))},
            {QStringLiteral("settings"), strings(QStringLiteral("settings"))},
            {QStringLiteral("quit"), strings(QStringLiteral("quit"))}};
}

// Flips the explanation and emits changed, so explanation() is read again.
void PopoverViewModel::toggleExplanation()
{
    m_explainStatus = !m_explainStatus;
    emit changed();
}

void PopoverViewModel::openDashboard()
{
    // The popover is asked to close before the model opens the dashboard; without a model only the
    // close happens.
    emit closeRequested();
    if (m_model)
        m_model->openDashboard();
}

void PopoverViewModel::refresh()
{
    // Without a notification center the request is logged and dropped; otherwise a refresh signal
    // is posted to it.
    if (!m_surroundings.notifications) {
        qCWarning(appLog(), "No notification center: the reading asked for is not sent");
        return;
    }
    post(Signal::refresh, *m_surroundings.notifications);
}

void PopoverViewModel::reportProblem()
{
    emit closeRequested();
    if (m_model)
        m_model->openFeedback();
}

void PopoverViewModel::openSettings()
{
    emit closeRequested();
    if (m_model)
        m_model->openSettings();
}

void PopoverViewModel::quit()
{
    // The constructor gave terminate a default, so this call never meets an empty function.
    m_surroundings.terminate();
}

} // namespace quillmere
