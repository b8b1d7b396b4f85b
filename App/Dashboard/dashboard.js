// The dashboard page: draws the dashboard document in seven sections, takes
// newer documents ("battery-data"), days ("battery-day") and live figures
// from the application, and asks it for what only it can do through the
// "app" message handler. Outside text (app, process and item names, the
// Mac's name, charger nicknames, update notes) is only ever set as text.
"use strict";

(function () {
  const sectionNames = ["now", "today", "sleep", "history", "health", "background", "performance"];
  const modeKeys = {
    "On battery": "mode.battery", "Charging": "mode.charging", "Fully charged": "mode.full",
    "Plugged in · Not charging": "mode.notCharging"
  };
  const modeClass = {
    "On battery": "battery", "Charging": "charging", "Fully charged": "full", "Plugged in · Not charging": "idle"
  };
  const shownDays = 31;

  const state = {
    doc: null, mac: "", lang: "en", section: "now", dirty: new Set(sectionNames), live: null, system: null,
    days: {}, openDay: null, dayRows: shownDays, background: null, backgroundError: null, update: null,
    offset: 0, refs: {}, width: 600, settings: null, settingsOpen: false, settingsNote: "", linkNotes: {}
  };

  // --- Reading what the template holds

  function parseBlock(id, fallback) {
    const node = document.getElementById(id);
    try {
      return node ? JSON.parse(node.textContent) : fallback;
    } catch (error) {
      console.error("The page's " + id + " block is not JSON: " + error.message);
      return fallback;
    }
  }

  // --- Texts and numbers

  function t(key) {
    const table = window.DashboardTexts[state.lang] || window.DashboardTexts.en;
    let text = table[key];
    if (text === undefined) text = window.DashboardTexts.en[key];
    if (text === undefined) text = key;
    for (let i = 1; i < arguments.length; ++i) text = text.split("{" + (i - 1) + "}").join(String(arguments[i]));
    return latinUnits.has(key) ? figure(text) : text;
  }

  // Figures with Latin units, and runs of figures, read left to right inside
  // Arabic text: isolated so that the sentence around them cannot reorder them.
  const latinUnits = new Set(["unit.pct", "unit.mw", "unit.mah", "unit.mv", "unit.ma", "unit.c", "unit.mb", "unit.gb",
    "unit.rpm"]);

  function figure(text) {
    return state.lang === "ar" ? "\u2066" + text + "\u2069" : text;
  }

  function number(value, digits) {
    if (value === undefined || value === null || !isFinite(value)) return t("none");
    return Number(value).toFixed(digits || 0);
  }

  function percent(value, digits) {
    return value === undefined || value === null ? t("none") : t("unit.pct", number(value, digits));
  }

  function watts(value) {
    return value === undefined || value === null ? t("none") : t("unit.w", number(value, 1));
  }

  function duration(seconds) {
    if (seconds === undefined || seconds === null || !isFinite(seconds)) return t("none");
    const minutes = Math.round(Math.max(0, seconds) / 60);
    if (minutes >= 100 * 60) return t("unit.d", number(minutes / 1440, 1));
    if (minutes < 60) return t("unit.min", minutes);
    return minutes % 60 ? t("unit.hmin", Math.floor(minutes / 60), minutes % 60) : t("unit.h", minutes / 60);
  }

  function hoursText(hours) {
    return hours === undefined || hours === null ? t("none") : duration(hours * 3600);
  }

  // Words the reports use for what woke the Mac, and what to do about it; a
  // word of no table (a Linux interrupt line) is shown as it is.
  function wordText(prefix, word) {
    const key = prefix + word;
    return window.DashboardTexts.en[key] !== undefined ? t(key) : String(word === undefined || word === null ? "" : word);
  }

  function causeText(word) {
    return wordText("cause.", word);
  }

  // The battery's condition as the system words it; a word of no table (one
  // of the kernel's battery health words) is shown as it is.
  function conditionText(word) {
    return wordText("condition.", word);
  }

  // The kernel's memory-pressure word.
  function pressureText(word) {
    return wordText("pressure.", word);
  }

  function modeText(mode) {
    return modeKeys[mode] ? t(modeKeys[mode]) : String(mode || "");
  }

  // The reports' own zone: the offset of the current reading's local time.
  function offsetOf(iso) {
    const match = /([+-])(\d\d):(\d\d)$/.exec(iso || "");
    return match ? (match[1] === "-" ? -1 : 1) * (Number(match[2]) * 3600 + Number(match[3]) * 60) : 0;
  }

  function isoSeconds(iso) {
    const value = Date.parse(iso || "");
    return isNaN(value) ? null : Math.floor(value / 1000);
  }

  function clock(ts) {
    const local = new Date((ts + state.offset) * 1000);
    const pad = (n) => (n < 10 ? "0" : "") + n;
    return pad(local.getUTCHours()) + ":" + pad(local.getUTCMinutes());
  }

  function isoClock(iso) {
    const match = /T(\d\d:\d\d)/.exec(iso || "");
    return match ? match[1] : t("none");
  }

  function locale() {
    return state.lang === "ar" ? "ar-u-nu-latn" : "en-GB";
  }

  // Making a date format is slow; one of each kind per language is kept.
  const formats = {};
  function dateFormat(kind, options) {
    const key = state.lang + kind;
    if (!formats[key]) formats[key] = new Intl.DateTimeFormat(locale(), Object.assign({ timeZone: "UTC" }, options));
    return formats[key];
  }

  function dayText(date, withYear) {
    const parts = /^(\d{4})-(\d\d)-(\d\d)/.exec(date || "");
    if (!parts) return String(date || "");
    const value = new Date(Date.UTC(Number(parts[1]), Number(parts[2]) - 1, Number(parts[3])));
    const options = { weekday: "short", day: "numeric", month: "short" };
    if (withYear) options.year = "numeric";
    return dateFormat(withYear ? "day-year" : "day", options).format(value);
  }

  function monthText(key) {
    const parts = /^(\d{4})-(\d\d)/.exec(key || "");
    if (!parts) return String(key || "");
    return dateFormat("month", { month: "long", year: "numeric" })
      .format(new Date(Date.UTC(Number(parts[1]), Number(parts[2]) - 1, 1)));
  }

  function momentText(iso) {
    return iso ? dayText(iso.slice(0, 10), true) + " " + isoClock(iso) : t("none");
  }

  // --- Building elements; text only ever through textContent

  function h(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = text;
    return node;
  }

  function add(parent, tag, className, text) {
    return parent.appendChild(h(tag, className, text));
  }

  function card(parent, title, wide) {
    const node = add(parent, "div", wide ? "card wide" : "card");
    if (title) add(node, "h2", null, title);
    return node;
  }

  function stat(parent, label, value, detail, className) {
    const node = add(parent, "div", "stat" + (className ? " " + className : ""));
    add(node, "span", "label", label);
    const figure = add(node, "span", "value", value);
    if (detail) add(node, "span", "detail", detail);
    return figure;
  }

  function facts(parent, rows) {
    const list = add(parent, "dl", "facts");
    for (const row of rows) {
      if (!row) continue;
      add(list, "dt", null, row[0]);
      const value = add(list, "dd", null, row[1]);
      if (row[2]) state.refs[row[2]] = value;
    }
    return list;
  }

  function empty(parent, text) {
    return add(parent, "p", "empty", text);
  }

  function meter(parent, fraction, className) {
    const bar = add(parent, "div", "meter" + (className ? " " + className : ""));
    const fill = add(bar, "div", "fill");
    fill.style.width = (Math.max(0, Math.min(1, fraction || 0)) * 100).toFixed(1) + "%";
    return fill;
  }

  function appIcon(name) {
    const icon = h("img", "app-icon");
    icon.alt = "";
    icon.loading = "lazy";
    icon.src = "app-icon?name=" + encodeURIComponent(name);
    return icon;
  }

  function appName(parent, name) {
    const cell = add(parent, "span", "app-name");
    cell.appendChild(appIcon(name));
    add(cell, "span", null, name);
    return cell;
  }

  // One row per app (or cause): its name, a bar and its figures. The bar is
  // the item's value over `top`, the largest value when not given. An app's
  // name opens its facts, unless the rows are `redrawn` with every push.
  function appRows(box, items, options) {
    const top = options.top || Math.max(1, ...items.map(options.value));
    for (const item of items) {
      const row = add(box, "div", "app-row");
      if (options.name) add(row, "span", "app-name", options.name(item));
      else if (bridgeAvailable() && !options.redrawn) openableAppName(row, item.app);
      else appName(row, item.app);
      meter(row, options.value(item) / top, options.cls);
      add(row, "span", "figures", options.figures(item));
    }
    return box;
  }

  function table(parent, headers, rows) {
    const node = add(add(parent, "div", "table-wrap"), "table", "rows");
    const head = add(add(node, "thead"), "tr");
    for (const header of headers) add(head, "th", null, header);
    const body = add(node, "tbody");
    for (const row of rows) {
      const line = add(body, "tr");
      for (const cell of row) {
        const td = add(line, "td");
        if (cell instanceof Node) td.appendChild(cell);
        else td.textContent = cell;
      }
    }
    return node;
  }

  // The width of the shown section, measured once before it is drawn: asking
  // the growing page for it would lay it out again for every chart.
  function chartWidth() {
    return state.width;
  }

  function measure() {
    const main = document.querySelector("main");
    state.width = Math.max(260, (main.clientWidth || 600) - 30);
  }

  // Hour ticks every `step` hours in the reports' zone.
  function hourTicks(from, to, step) {
    const ticks = [];
    const first = Math.ceil((from + state.offset) / (step * 3600)) * step * 3600 - state.offset;
    for (let x = first; x <= to; x += step * 3600) ticks.push({ x: x, label: clock(x) });
    return ticks;
  }

  // --- The bridge to the application (absent outside the app)

  function appHandler() {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const handler = handlers && handlers.app;
    return handler && typeof handler.postMessage === "function" ? handler : null;
  }

  // Controls that only the application can answer are left out without it.
  function bridgeAvailable() {
    return appHandler() !== null;
  }

  function ask(body) {
    const handler = appHandler();
    if (!handler) return Promise.reject(new Error("unavailable"));
    try {
      return Promise.resolve(handler.postMessage(body));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  function tell(body) {
    ask(body).catch(() => {});
  }

  function errorText(error) {
    return error && error.message ? String(error.message) : String(error);
  }

  // A button that opens a page of the system's settings, with a line for
  // when that fails; the line survives the redraws of live figures.
  function systemSettingsLink(parent, key, body) {
    if (!bridgeAvailable()) return null;
    const line = add(parent, "p", "system-link");
    const button = add(line, "button", "link", t(key));
    button.type = "button";
    const note = add(line, "span", "muted", state.linkNotes[key] || "");
    const settle = (text) => {
      state.linkNotes[key] = text;
      setText(note, text);
    };
    button.addEventListener("click", () => ask(body).then(
      (opened) => settle(opened === true ? "" : t("settings.notOpened")), (error) => settle(errorText(error))));
    return line;
  }

  // --- Header, status and update offer

  function current() {
    return (state.doc && state.doc.current) || {};
  }

  function drawHeader() {
    document.getElementById("mac").textContent = state.mac;
    const doc = state.doc || {};
    const status = document.getElementById("status");
    const reading = current();
    const parts = [];
    if (reading.charge !== undefined) parts.push(percent(reading.charge));
    if (doc.mode) parts.push(modeText(doc.mode));
    if (reading.at) parts.push(isoClock(reading.at));
    status.textContent = parts.join(" · ");
    state.refs.status = status;
    showStale();
  }

  // The recorder writes a document every minute; an old one means it stopped.
  function showStale() {
    const doc = state.doc || {};
    const reading = current();
    const stale = document.getElementById("stale");
    const age = Date.now() / 1000 - (reading.ts || 0);
    const old = Boolean(reading.ts && doc.stale_after && age > doc.stale_after);
    if (stale.hidden === old) stale.hidden = !old;
    if (old) setText(stale, t("stale", duration(age)));
  }

  function drawUpdate() {
    const box = document.getElementById("update");
    const update = state.update;
    box.hidden = !update;
    if (!update) return;
    document.getElementById("update-title").textContent = t("update.title", String(update.build || ""));
    const list = document.getElementById("update-notes");
    list.textContent = "";
    const notes = (update.notes && (update.notes[state.lang] || update.notes.en)) || [];
    for (const note of notes) add(list, "li", null, String(note));
  }

  function translateStatic() {
    for (const node of document.querySelectorAll("[data-t]")) node.textContent = t(node.dataset.t);
    for (const node of document.querySelectorAll("[data-t-label]")) node.setAttribute("aria-label", t(node.dataset.tLabel));
    for (const node of document.querySelectorAll(".actions .icon-button")) {
      node.title = node.querySelector("span").textContent;
    }
  }

  // --- Sections

  const draw = {};

  // Now: the reading, the power state, the session, live apps, recent sessions.
  draw.now = function (root, doc) {
    const reading = doc.current || {};
    const refs = state.refs;
    const hero = card(root, null, true);
    hero.classList.add("hero");
    const big = add(hero, "div", "big");
    refs.charge = add(big, "span", "charge", percent(reading.charge));
    refs.chargeBar = meter(big, (reading.charge || 0) / 100, "battery " + (modeClass[doc.mode] || ""));
    refs.mode = add(big, "span", "mode", modeText(doc.mode));
    const tiles = add(hero, "div", "tiles");
    refs.power = stat(tiles, t("now.power"), watts(doc.power_watts));
    refs.left = stat(tiles, t("now.left"), hoursText(doc.hours_left));
    stat(tiles, t("now.rate"), doc.drain_rate !== undefined ? t("now.perHour", number(doc.drain_rate, 1)) : t("none"));
    if (doc.session) {
      const session = doc.session;
      stat(tiles, t("now.session"), duration((session.last_ts || session.start_ts) - session.start_ts),
        t("now.since", isoClock(session.started_at)) + " · " + t("now.changed", signed(session.change)));
    }

    const battery = card(root, t("now.battery"));
    const limit = reading.charge_limit_available === false ? t("now.limitNone")
      : reading.charge_limit === null || reading.charge_limit === undefined ? t("now.limitOff")
      : percent(reading.charge_limit) + (held(reading) ? " · " + t("now.held") : "");
    facts(battery, [
      [t("now.health"), percent(reading.health)],
      [t("now.cycles"), reading.design_cycles ? t("now.cyclesOf", number(reading.cycles), number(reading.design_cycles))
        : number(reading.cycles)],
      [t("now.condition"), reading.condition ? conditionText(reading.condition) : t("none")],
      reading.full_mah ? [t("now.capacity"), figure(t("unit.mah", number(reading.remaining_mah)) + " / " + t("unit.mah", number(reading.full_mah)))] : null,
      [t("now.voltage"), reading.voltage_mv ? t("unit.mv", number(reading.voltage_mv / 1000, 2)) : t("none"), "voltage"],
      [t("now.current"), reading.amperage_ma !== null && reading.amperage_ma !== undefined ? t("unit.ma", number(reading.amperage_ma)) : t("none"), "amperage"],
      [t("now.batteryPower"), reading.battery_mw !== null && reading.battery_mw !== undefined ? watts(reading.battery_mw / 1000) : t("none"), "batteryPower"],
      [t("now.limit"), limit]
    ]);
    systemSettingsLink(battery, "settings.openBattery", { type: "openBatterySettings" });

    const power = card(root, t("now.charger"));
    const source = reading.source;
    facts(power, [
      [t("now.charger"), source ? (source.nickname || source.name || reading.adapter || t("none")) : t("now.noCharger"), "charger"],
      source && source.nickname && source.name ? [t("now.adapter"), source.name] : null,
      source && source.watts ? [t("now.rated"), t("unit.w", number(source.watts))] : null,
      [t("now.input"), source && source.input_mw ? watts(source.input_mw / 1000) : t("none"), "input"],
      [t("now.temps"), temperatures(reading.temps), "temps"]
    ]);

    const apps = card(root, t("now.liveApps"), true);
    if (doc.live_apps_at) add(apps, "p", "muted", t("now.liveAt", momentText(doc.live_apps_at)));
    refs.liveApps = add(apps, "div", "live-apps");
    drawLiveApps(refs.liveApps, (doc.live_apps || []).map((app) => ({ app: app.app, cpu: app.cpu, power: app.power, gpu: app.gpu })));

    const recent = card(root, t("now.recent"), true);
    if (!(doc.sessions || []).length) empty(recent, t("now.noSessions"));
    else table(recent, [t("col.start"), t("col.mode"), t("col.length"), t("col.charge")], doc.sessions.map((session) => [
      dayText(session.started_at.slice(0, 10)) + " " + isoClock(session.started_at),
      modeText(session.mode) + (session.imported ? " · " + t("history.imported") : ""),
      duration((session.end_ts || session.last_ts) - session.start_ts),
      figure(session.start_charge + "% → " + session.end_charge + "% (" + signed(session.change) + ")")
    ]));

    const foot = add(root, "p", "footnote muted");
    const lines = [];
    if (doc.tracked_since) lines.push(t("now.tracked", momentText(doc.tracked_since)));
    if (doc.history_since) lines.push(t("now.history", momentText(doc.history_since)));
    foot.textContent = lines.join(" · ");
    if (state.live) applyLive(state.live);
  };

  function signed(value) {
    return value > 0 ? "+" + value : value < 0 ? "−" + (-value) : "0";
  }

  function held(reading) {
    return reading.plugged && !reading.charging && !reading.full && reading.charge_limit !== null
      && reading.charge_limit !== undefined && reading.charge >= reading.charge_limit - 1;
  }

  function temperatures(temps) {
    if (!temps) return t("none");
    const parts = [];
    if (temps.chip !== undefined) parts.push(t("now.chip") + " " + t("unit.c", number(temps.chip, 1)));
    if (temps.battery !== undefined) parts.push(t("now.batteryTemp") + " " + t("unit.c", number(temps.battery, 1)));
    if (temps.ssd !== undefined) parts.push(t("now.ssd") + " " + t("unit.c", number(temps.ssd, 1)));
    return parts.length ? parts.join(" · ") : t("none");
  }

  function setText(node, text) {
    if (node && node.textContent !== text) node.textContent = text;
  }

  function drawLiveApps(box, apps) {
    // The same apps as last second: only their bars and figures move.
    const key = JSON.stringify(apps.slice(0, 8).map((app) => app.app));
    if (box.dataset.apps === key && apps.length) {
      const top = Math.max(1, ...apps.slice(0, 8).map(liveValue));
      box.querySelectorAll(".app-row").forEach((row, index) => {
        row.querySelector(".fill").style.width = (liveValue(apps[index]) / top * 100).toFixed(1) + "%";
        setText(row.querySelector(".figures"), liveFigures(apps[index]));
      });
      return;
    }
    box.dataset.apps = key;
    box.textContent = "";
    if (!apps.length) {
      empty(box, t("now.noApps"));
      return;
    }
    appRows(box, apps.slice(0, 8), { cls: "energy", value: liveValue, figures: liveFigures });
  }

  function liveValue(app) {
    return app.power || app.cpu || 0;
  }

  function liveFigures(app) {
    const figures = ["CPU " + number(app.cpu, 1) + "%"];
    if (app.power !== undefined && app.power !== null) figures.push(t("today.impact") + " " + number(app.power, 1));
    if (app.gpu) figures.push("GPU " + number(app.gpu, 1) + "%");
    return figures.join(" · ");
  }

  // Today: time per power state, the last 24 hours, apps on battery, yesterday.
  draw.today = function (root, doc) {
    const seconds = doc.today_seconds || {};
    const totals = card(root, null, true);
    const tiles = add(totals, "div", "tiles");
    stat(tiles, t("today.onBattery"), duration(seconds.battery), null, "tone-battery");
    stat(tiles, t("today.charging"), duration(seconds.charging), null, "tone-charging");
    stat(tiles, t("today.idle"), duration(seconds.idle), null, "tone-idle");
    stat(tiles, t("today.awake"), duration(seconds.awake));
    const split = add(totals, "div", "split");
    for (const [key, cls] of [["battery", "battery"], ["charging", "charging"], ["idle", "idle"]]) {
      const part = add(split, "div", cls);
      part.style.flexGrow = String(seconds[key] || 0);
    }

    const levels = card(root, t("today.levels"), true);
    const now = (doc.current && doc.current.ts) || 0;
    if (!(doc.levels || []).length) empty(levels, t("today.noLevels"));
    else levels.appendChild(levelChart(doc.levels, now - 86400, now, doc.away_24h || [], doc.wakes_24h || [], chartWidth()));
    legend(levels, [["battery", t("mode.battery")], ["charging", t("mode.charging")], ["band", t("today.away")],
      ["mark", t("today.darkWake")]]);
    if ((doc.wakes_24h || []).length) add(levels, "p", "muted", t("today.wakes", doc.wakes_24h.length));

    if (doc.last_sleep) {
      const sleep = card(root, t("today.lastSleep"));
      awayFacts(sleep, doc.last_sleep);
    }

    if (doc.day_compare) {
      const compare = card(root, t("today.compare"));
      const sides = [["today", t("today.today")], ["yesterday", t("today.yesterday")]];
      table(compare, ["", t("today.onBattery"), t("today.used"), t("today.rate"), t("today.watts")], sides.map(([key, label]) => {
        const side = doc.day_compare[key] || {};
        return [label, duration(side.battery_seconds), percent(side.used),
          side.rate !== undefined ? t("now.perHour", number(side.rate, 1)) : t("none"), watts(side.watts)];
      }));
      for (const [key, label] of sides) {
        const apps = (doc.day_compare[key] || {}).apps || [];
        if (!apps.length) continue;
        const line = add(compare, "p", "muted");
        line.textContent = label + " · " + t("today.topApps") + ": " + apps.map((app) =>
          app.app + (app.share !== undefined ? " " + percent(app.share, 1) : "")).join(", ");
      }
    }

    const apps = card(root, t("today.apps"), true);
    if (!(doc.battery_apps || []).length) empty(apps, t("today.noApps"));
    for (const app of doc.battery_apps || []) {
      const item = add(apps, "details", "app-detail");
      const summary = add(item, "summary");
      appName(summary, app.app);
      meter(summary, (app.energy_share !== undefined ? app.energy_share : app.average_cpu) / 100, "energy");
      const figures = [t("today.avgCpu") + " " + number(app.average_cpu, 1) + "%", t("today.peakCpu") + " " + number(app.peak_cpu, 1) + "%"];
      if (app.average_power !== undefined) figures.push(t("today.impact") + " " + number(app.average_power, 1));
      if (app.energy_share !== undefined) figures.push(t("today.share") + " " + percent(app.energy_share, 1));
      add(summary, "span", "figures", figures.join(" · "));
      if (bridgeAvailable()) item.addEventListener("toggle", () => {
        if (item.open) appFacts(item, app.app);
      });
      appWeek(item, (doc.app_details || {})[app.app], root);
    }
  };

  // What the application knows of an app, asked each time its row opens, and
  // a Quit button while it runs and may be quit.
  function appFacts(item, name) {
    const old = item.querySelector(":scope > .app-facts");
    if (old) old.remove();
    const box = h("div", "app-facts");
    item.insertBefore(box, item.querySelector(":scope > summary").nextSibling);
    fillAppFacts(box, name);
  }

  // An app's name in a list of rows opens its facts under the row.
  function openableAppName(row, name) {
    const cell = appName(row, name);
    cell.classList.add("openable");
    cell.tabIndex = 0;
    cell.setAttribute("role", "button");
    cell.setAttribute("aria-expanded", "false");
    const toggle = () => {
      const next = row.nextElementSibling;
      const open = !(next && next.classList.contains("app-facts"));
      if (!open) next.remove();
      else fillAppFacts(row.parentNode.insertBefore(h("div", "app-facts"), row.nextSibling), name);
      cell.setAttribute("aria-expanded", open ? "true" : "false");
    };
    cell.addEventListener("click", toggle);
    cell.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      event.preventDefault();
      toggle();
    });
  }

  function fillAppFacts(box, name) {
    const about = add(box, "div");
    const running = add(box, "div", "app-running");
    ask({ type: "appInfo", name: name }).then((info) => {
      if (!info || typeof info !== "object") return;
      const kind = info.kind === "app" ? (info.system_app ? t("app.kind.systemApp") : t("app.kind.app")) : t("app.kind.system");
      facts(about, [
        [t("app.kind"), kind],
        typeof info.version === "string" ? [t("app.version"), info.version] : null,
        typeof info.bundle_id === "string" ? [t("app.bundle"), info.bundle_id] : null,
        typeof info.category === "string" ? [t("app.category"), info.category] : null,
        info.electron === true ? [t("app.electron"), t("yes")] : null,
        typeof info.path === "string" ? [t("app.path"), info.path] : null
      ]);
    }, (error) => add(about, "p", "warning", errorText(error)));
    ask({ type: "runningApp", name: name }).then((answer) => {
      if (!answer || answer.running !== true) return;
      const line = add(running, "p", "muted", t("app.running"));
      if (answer.quittable !== true) return;
      const quit = add(running, "button", "quit", t("app.quit", name));
      quit.type = "button";
      const note = add(running, "span", "muted");
      note.setAttribute("role", "status");
      quit.addEventListener("click", () => {
        quit.disabled = true;
        ask({ type: "quitApp", name: name }).then((quitted) => {
          note.textContent = quitted === true ? t("app.quitDone", name) : t("app.quitFailed", name);
          if (quitted === true) {
            quit.remove();
            line.remove();
          } else quit.disabled = false;
        }, (error) => {
          note.textContent = errorText(error);
          quit.disabled = false;
        });
      });
    }, (error) => add(running, "p", "warning", errorText(error)));
  }

  function appWeek(parent, detail, root) {
    if (!detail || !detail.days) return;
    add(parent, "h3", null, t("today.week"));
    const days = detail.days;
    parent.appendChild(Charts.bars({
      width: Math.min(chartWidth(), 520), height: 120,
      labels: days.map((day) => dayText(day.date).split(" ")[0]),
      stacks: [{ cls: "cpu", values: days.map((day) => day.cpu) }],
      titles: days.map((day) => dayText(day.date) + ": CPU " + number(day.cpu, 1) + "% · " + t("today.active", day.active)),
      ySuffix: "%", label: t("today.week")
    }));
    const today = days[days.length - 1];
    if (today) add(parent, "p", "muted", t("today.active", today.active) + (today.impact !== undefined ? " · " + t("today.impact") + " " + number(today.impact, 1) : ""));
  }

  function levelChart(levels, from, to, away, wakes, width) {
    const battery = [], plugged = [], dark = [];
    for (const level of levels) {
      const point = [level.ts, level.charge];
      if (level.dark_wake) dark.push(point);
      (level.mode === "On battery" ? battery : plugged).push(point);
    }
    return Charts.line({
      width: width, height: 180, x0: from, x1: to, yMax: 100, ySuffix: "%",
      label: t("today.levels"),
      series: [{ cls: "battery", points: battery, gap: 900 }, { cls: "charging", points: plugged, gap: 900 },
        { cls: "dark", points: dark, gap: 900 }],
      bands: away.map((period) => ({ from: period.from_ts, to: period.to_ts, cls: "band",
        title: t("today.away") + " " + isoClock(period.from) + "–" + isoClock(period.to) + " · " + duration(period.seconds) })),
      marks: wakes.map((wake) => ({ x: wake[0], cls: "mark", title: t("today.darkWake") + " " + clock(wake[0]) + (wake[1] ? " · " + causeText(wake[1]) : "") })),
      xTicks: hourTicks(from, to, (to - from) > 43200 ? 3 : 1)
    });
  }

  function legend(parent, entries) {
    const box = add(parent, "div", "legend");
    for (const [cls, label] of entries) {
      const item = add(box, "span");
      add(item, "i", "swatch " + cls);
      item.appendChild(document.createTextNode(label));
    }
  }

  function awayFacts(parent, period) {
    const rows = [
      [t("today.away"), isoClock(period.from) + " – " + isoClock(period.to) + " · " + duration(period.seconds)],
      [t("history.range"), figure(period.start_charge + "% → " + period.end_charge + "%")]
    ];
    if (period.drain !== undefined) rows.push([t("sleep.lost"), percent(period.drain)]);
    if (period.drain_per_hour !== undefined) rows.push([t("sleep.perHour"), t("now.perHour", number(period.drain_per_hour, 2))]);
    rows.push([t("sleep.darkWakes"), number(period.dark_wakes)]);
    const causes = Object.keys(period.causes || {});
    if (causes.length) rows.push([t("sleep.causes"), causes.map((cause) => causeText(cause) + " × " + period.causes[cause]).join(", ")]);
    facts(parent, rows);
  }

  // Sleep: last night with its causes, and the last 14 days.
  draw.sleep = function (root, doc) {
    const night = doc.night;
    const last = card(root, t("sleep.lastNight"), true);
    if (!night) empty(last, t("sleep.noNight"));
    else {
      const verdict = add(last, "p", "verdict verdict-" + night.verdict, t("sleep.verdict." + night.verdict));
      verdict.setAttribute("role", "status");
      const tiles = add(last, "div", "tiles");
      stat(tiles, t("sleep.asleep"), duration(night.seconds), clock(night.from_ts) + " – " + clock(night.to_ts));
      stat(tiles, t("sleep.lost"), night.drain !== undefined ? percent(night.drain) : t("sleep.plugged"),
        figure(night.start_charge + "% → " + night.end_charge + "%"));
      stat(tiles, t("sleep.perHour"), night.drain_per_hour !== undefined ? t("now.perHour", number(night.drain_per_hour, 2)) : t("none"),
        (night.usual_is_typical ? t("sleep.usualTypical") : t("sleep.usual")) + " " + t("now.perHour", number(night.usual_per_hour, 2)));
      stat(tiles, t("sleep.darkWakes"), number(night.dark_wakes),
        night.usual_wakes_per_hour !== undefined ? t("sleep.usualWakes", number(night.usual_wakes_per_hour, 1)) : null);
      if (night.cause) {
        const cause = add(last, "div", "cause");
        add(cause, "h3", null, t("sleep.cause"));
        const causeName = night.cause.kind === "wake_source" ? causeText(night.cause.name || "") : night.cause.name || "";
        add(cause, "p", null, night.cause.kind === "unclear" ? t("sleep.cause.unclear")
          : t("sleep.cause." + night.cause.kind, causeName, number(night.cause.count)));
        if (night.cause.action) {
          add(cause, "p", "muted", t("sleep.action", wordText("action.", night.cause.action)));
          if (night.cause.action === "bluetooth")
            systemSettingsLink(cause, "settings.openBluetooth", { type: "openSettingsPane", pane: "bluetooth" });
          else if (night.cause.action === "network") systemSettingsLink(cause, "settings.openBattery", { type: "openBatterySettings" });
        }
      }
      causeList(last, Object.keys(night.wake_causes || {}).map((name) => ({ cause: name, count: night.wake_causes[name] })),
        night.dark_wakes);
      if ((night.awake_in_the_dark || []).length) {
        add(last, "h3", null, t("sleep.dark"));
        table(last, ["", "", t("sleep.lost"), ""], night.awake_in_the_dark.map((stretch) => [
          clock(stretch.from_ts) + " – " + clock(stretch.to_ts), duration(stretch.seconds),
          stretch.drain !== undefined ? percent(stretch.drain) : t("none"),
          (stretch.holders || []).map((holder) => holder.name + " (" + duration(holder.seconds) + ")").join(", ")
        ]));
      }
    }

    const sleep = doc.sleep || {};
    const overview = card(root, t("sleep.overview"), true);
    const tiles = add(overview, "div", "tiles");
    stat(tiles, t("sleep.asleep"), hoursText(sleep.asleep_hours));
    stat(tiles, t("sleep.unplugged"), hoursText(sleep.unplugged_hours));
    stat(tiles, t("sleep.drainPerHour"), sleep.drain_per_hour !== undefined ? t("now.perHour", number(sleep.drain_per_hour, 2)) : t("none"));
    stat(tiles, t("sleep.wakes"), number(sleep.wakes), t("sleep.inSleep", number(sleep.night_wakes), hoursText(sleep.night_hours)));
    stat(tiles, t("sleep.wakesPerHour"), sleep.wakes_per_hour !== undefined ? number(sleep.wakes_per_hour, 1) : t("none"));

    const nights = (sleep.nights || []).slice().reverse();
    const chart = card(root, t("sleep.nights"), true);
    if (!nights.length) empty(chart, t("sleep.noNights"));
    else {
      chart.appendChild(Charts.bars({
        width: chartWidth(), height: 170, ySuffix: "%", label: t("sleep.nights"),
        labels: nights.map((period) => dayText(period.to.slice(0, 10)).split(" ").slice(1).join(" ")),
        stacks: [{ cls: "drain", values: nights.map((period) => period.unplugged ? Math.max(0, period.drain || 0) : 0) }],
        titles: nights.map((period) => momentText(period.from) + " · " + duration(period.seconds) + " · " +
          (period.unplugged ? t("sleep.lost") + " " + percent(period.drain) : t("sleep.plugged")))
      }));
      table(chart, [t("history.day"), t("sleep.asleep"), t("sleep.lost"), t("sleep.darkWakes"), t("sleep.cause")],
        (sleep.nights || []).map((period) => [
          momentText(period.from), duration(period.seconds),
          period.unplugged ? percent(period.drain) : t("sleep.plugged"), number(period.dark_wakes),
          period.top_cause ? causeText(period.top_cause) : t("none")
        ]));
    }
    const causes = card(root, t("sleep.causes"));
    causeList(causes, sleep.causes || [], sleep.wakes);
  };

  function causeList(parent, causes, total) {
    if (!causes.length) return;
    causes.sort((a, b) => b.count - a.count);
    appRows(add(parent, "div", "causes"), causes, { cls: "wake", top: Math.max(1, total || 0), name: (cause) => causeText(cause.cause),
      value: (cause) => cause.count,
      figures: (cause) => number(cause.count) + (cause.share !== undefined ? " · " + percent(cause.share, 1) : "") });
  }

  // History: day summaries, weekly and monthly roll-ups, a day on demand.
  draw.history = function (root, doc) {
    const days = doc.daily_reports || [];
    const usage = card(root, t("history.usage"), true);
    const recent = days.slice(0, 30).reverse();
    usage.appendChild(Charts.bars({
      width: chartWidth(), height: 170, ySuffix: "h", label: t("history.usage"),
      labels: recent.map((day) => day.date.slice(8)),
      stacks: [
        { cls: "battery", values: recent.map((day) => day.battery_seconds / 3600) },
        { cls: "charging", values: recent.map((day) => day.charging_seconds / 3600) },
        { cls: "idle", values: recent.map((day) => day.idle_seconds / 3600) }
      ],
      titles: recent.map((day) => dayText(day.date) + " · " + t("today.onBattery") + " " + duration(day.battery_seconds))
    }));
    legend(usage, [["battery", t("mode.battery")], ["charging", t("mode.charging")], ["idle", t("today.idle")]]);
    if (doc.history_since) add(usage, "p", "muted", t("history.since", momentText(doc.history_since)));

    state.refs.dayPanel = add(root, "div", "day-panel");
    if (state.openDay) openDay(state.openDay);

    const list = card(root, t("history.days"), true);
    const rows = days.slice(0, state.dayRows).map((day) => {
      const open = h("button", "link", dayText(day.date, true));
      open.type = "button";
      open.title = t("history.open");
      open.addEventListener("click", () => openDay(day.date));
      return [open, duration(day.battery_seconds), percent(day.observed_drain), percent(day.sleep_drain, 1),
        number(day.dark_wakes), day.health !== undefined ? percent(day.health) : t("none"),
        day.min_charge !== undefined ? day.min_charge + "–" + day.max_charge + "%" : t("none")];
    });
    table(list, [t("history.day"), t("today.onBattery"), t("history.drain"), t("history.sleepDrain"), t("history.wakes"),
      t("history.health"), t("history.range")], rows);
    if (days.length > state.dayRows) {
      const more = add(list, "button", "more", "+ " + t("history.days.n", days.length - state.dayRows));
      more.type = "button";
      more.addEventListener("click", () => {
        state.dayRows += 90;
        redraw("history");
      });
    }

    const periods = doc.period_reports || {};
    for (const [key, list2, label] of [["history.weeks", periods.weeks || [], (p) => p.key],
      ["history.months", periods.months || [], (p) => monthText(p.key)]]) {
      const box = card(root, t(key), true);
      table(box, ["", t("history.days.n", ""), t("today.onBattery"), t("history.drain"), t("history.sleepDrain"),
        t("history.wakes"), t("history.health"), t("history.cycles")], list2.slice(0, 26).map((period) => [
        label(period), number(period.recorded_days),
        duration(period.battery_seconds) + " (" + t("history.avg", duration(period.battery_seconds / Math.max(1, period.recorded_days))) + ")",
        percent(period.observed_drain), percent(period.sleep_drain, 1) + (period.sleep_drain_per_hour !== undefined ? " · " + t("now.perHour", number(period.sleep_drain_per_hour, 2)) : ""),
        number(period.dark_wakes),
        period.start_health !== undefined ? figure(period.start_health + "% → " + period.end_health + "%") : t("none"),
        period.start_cycles !== undefined ? figure(period.start_cycles + " → " + period.end_cycles) : t("none")
      ]));
    }
  };

  function openDay(date) {
    state.openDay = date;
    if (state.days[date]) {
      drawDay(date);
      return;
    }
    const panel = state.refs.dayPanel;
    if (panel) {
      panel.textContent = "";
      empty(card(panel, dayText(date, true), true), t("history.loading"));
    }
    loadDay(date).then(() => {
      if (state.openDay === date) drawDay(date);
    }, () => {
      if (state.openDay === date && state.refs.dayPanel) {
        state.refs.dayPanel.textContent = "";
        empty(card(state.refs.dayPanel, dayText(date, true), true), t("history.missing"));
      }
    });
  }

  // Days come as scripts that dispatch "battery-day"; each is loaded once.
  const dayWaiters = {};
  function loadDay(date) {
    if (state.days[date]) return Promise.resolve(state.days[date]);
    if (!/^\d{4}-\d\d-\d\d$/.test(date)) return Promise.reject(new Error("bad day"));
    if (dayWaiters[date]) return dayWaiters[date].promise;
    const waiter = {};
    waiter.promise = new Promise((resolve, reject) => {
      waiter.resolve = resolve;
      waiter.reject = reject;
    });
    dayWaiters[date] = waiter;
    const script = document.createElement("script");
    script.src = "daily-history/" + date + ".js";
    script.onload = () => {
      script.remove();
      delete dayWaiters[date];
      if (state.days[date]) waiter.resolve(state.days[date]);
      else waiter.reject(new Error("no day"));
    };
    script.onerror = () => {
      script.remove();
      delete dayWaiters[date];
      waiter.reject(new Error("no day"));
    };
    document.head.appendChild(script);
    return waiter.promise;
  }

  function drawDay(date) {
    const panel = state.refs.dayPanel;
    const report = state.days[date];
    if (!panel || !report) return;
    panel.textContent = "";
    const summary = report.summary || {};
    const box = card(panel, dayText(date, true), true);
    box.classList.add("day");
    const tiles = add(box, "div", "tiles");
    stat(tiles, t("today.onBattery"), duration(summary.battery_seconds), t("history.drain") + " " + percent(summary.observed_drain));
    stat(tiles, t("today.charging"), duration(summary.charging_seconds));
    stat(tiles, t("history.away"), duration(summary.away_seconds), t("history.sleepDrain") + " " + percent(summary.sleep_drain, 1));
    stat(tiles, t("history.wakes"), number(summary.dark_wakes));
    stat(tiles, t("history.watts"), watts(summary.average_battery_watts));
    if (summary.longest_battery_seconds !== undefined)
      stat(tiles, t("history.longest"), duration(summary.longest_battery_seconds), signed(summary.longest_battery_change) + "%");
    box.appendChild(levelChart(report.levels || [], summary.day_start_ts, summary.day_end_ts, report.away || [],
      report.wakes || [], chartWidth()));
    addChartTools(panel);
    add(box, "p", "muted", t("history.readings", number(summary.readings)) + (summary.cycles !== undefined ? " · " + t("history.cycles") + " " + summary.cycles : ""));
    if ((report.notable_sessions || []).length) {
      add(box, "h3", null, t("history.sessions"));
      table(box, ["", "", "", ""], report.notable_sessions.map((item) => [
        isoClock(item.started_at) + " – " + isoClock(item.ended_at), modeText(item.mode), duration(item.duration_seconds),
        signed(item.change) + "%"]));
    }
    if ((report.apps || []).length) {
      add(box, "h3", null, t("today.topApps"));
      appRows(add(box, "div", "live-apps"), report.apps, { cls: "energy", top: 100, value: (app) => app.energy_share || 0,
        figures: (app) => t("today.avgCpu") + " " + number(app.average_cpu, 1) + "%" +
          (app.energy_share !== undefined ? " · " + percent(app.energy_share, 1) : "") });
    }
  }

  // Health: the battery now, over months, its drops, wear and the pace of life.
  draw.health = function (root, doc) {
    const reading = doc.current || {};
    const now = card(root, t("health.now"), true);
    const tiles = add(now, "div", "tiles");
    stat(tiles, t("now.health"), percent(reading.health), reading.condition ? conditionText(reading.condition) : null);
    stat(tiles, t("now.cycles"), number(reading.cycles), reading.design_cycles ? t("now.cyclesOf", number(reading.cycles), number(reading.design_cycles)) : null);
    if (reading.full_mah) stat(tiles, t("health.full"), t("unit.mah", number(reading.full_mah)), reading.design_mah ? t("health.design") + " " + t("unit.mah", number(reading.design_mah)) : null);
    if (doc.lifetime) {
      const life = doc.lifetime;
      stat(tiles, t("health.lifetime"), t("health.cyclesWeek", number(life.cycles_per_week, 1)),
        t("health.life." + life.status) + " · " + t("health.after", number(life.days), number(life.cycles)));
    }

    const history = doc.health_history || [];
    const chart = card(root, t("health.overTime"), true);
    if (!history.length) empty(chart, t("health.noHistory"));
    else {
      const points = history.map((row) => [isoSeconds(row.at), row.health]).filter((p) => p[0] !== null).sort((a, b) => a[0] - b[0]);
      const capacity = history.filter((row) => row.capacity_percent !== undefined)
        .map((row) => [isoSeconds(row.at), row.capacity_percent]).filter((p) => p[0] !== null).sort((a, b) => a[0] - b[0]);
      const from = points[0][0], to = Math.max(points[points.length - 1][0], from + 86400);
      const lowest = Math.min(...points.map((p) => p[1]), ...capacity.map((p) => p[1]));
      const yMin = Math.max(0, Math.floor((lowest - 5) / 10) * 10);
      const ticks = [];
      const span = to - from, step = span > 120 * 86400 ? 30 : span > 21 * 86400 ? 7 : 1;
      for (let x = from; x <= to; x += step * 86400) {
        const iso = new Date((x + state.offset) * 1000).toISOString().slice(0, 10);
        ticks.push({ x: x, label: dayText(iso).split(" ").slice(1).join(" ") });
      }
      chart.appendChild(Charts.line({
        width: chartWidth(), height: 170, x0: from, x1: to, yMin: yMin, yMax: Math.max(100, Math.ceil(lowest)), ySuffix: "%",
        label: t("health.overTime"),
        series: [{ cls: "health", points: points }, { cls: "capacity", points: capacity }], xTicks: ticks
      }));
      legend(chart, [["health", t("now.health")], ["capacity", t("now.capacity")]]);
      add(chart, "p", "muted", t("health.checks", history.length, momentText(history[history.length - 1].at), momentText(history[0].at)));
    }

    const changes = card(root, t("health.changes"), true);
    if (!(doc.health_changes || []).length) empty(changes, t("health.noChanges"));
    for (const change of doc.health_changes || []) {
      const item = add(changes, "details", "change");
      const summary = add(item, "summary");
      add(summary, "strong", null, t("health.change", change.from, change.to, change.cycles));
      add(summary, "span", "pace pace-" + change.pace, t("health.pace." + change.pace));
      add(summary, "span", "muted", momentText(change.at));
      facts(item, [
        [t("health.expected", number(change.expected, 1)), t("health.after", number(change.days, 1), number(change.period_cycles))],
        change.mah_from !== undefined ? [t("now.capacity"), figure(t("unit.mah", change.mah_from) + " → " + t("unit.mah", change.mah_to))] : null,
        [t("health.plugged"), duration(change.plugged_seconds)],
        [t("health.highCharge"), duration(change.high_charge_seconds)],
        [t("health.deep"), number(change.deep_discharges)],
        change.lowest_on_battery !== undefined ? [t("health.lowest"), percent(change.lowest_on_battery)] : null,
        [t("health.warm"), duration(change.warm_seconds) + " (" + t("health.warmCharging") + " " + duration(change.warm_charging_seconds) + ")"],
        [t("health.batteryWarm"), duration(change.battery_warm_seconds)],
        [t("health.batteryHot"), duration(change.battery_hot_plugged_seconds)],
        change.battery_peak !== undefined ? [t("health.peak"), t("unit.c", number(change.battery_peak, 1))] : null,
        [t("health.heatLimited"), duration(change.heat_limited_seconds)]
      ]);
      hotApps(item, change.hot_apps);
    }

    const wear = doc.wear;
    if (wear) {
      const box = card(root, t("health.wear", momentText(wear.since)), true);
      const wearTiles = add(box, "div", "tiles");
      stat(wearTiles, t("health.plugged"), duration(wear.plugged_seconds));
      stat(wearTiles, t("health.onBattery"), duration(wear.battery_seconds));
      stat(wearTiles, t("health.highCharge"), duration(wear.high_charge_seconds));
      stat(wearTiles, t("health.deep"), number(wear.deep_discharges),
        wear.lowest_on_battery !== undefined ? t("health.lowest") + " " + percent(wear.lowest_on_battery) : null);
      facts(box, [
        [t("history.cycles"), number(wear.cycles) + (wear.cycles_per_week !== undefined ? " · " + t("health.cyclesWeek", number(wear.cycles_per_week, 1)) : "")],
        wear.capacity_change_mah !== undefined ? [t("now.capacity"), t("health.capacityChange", signed(wear.capacity_change_mah), momentText(wear.capacity_since))] : null,
        [t("health.warm"), duration(wear.warm_seconds) + " (" + t("health.warmCharging") + " " + duration(wear.warm_charging_seconds) + ")"],
        [t("health.batteryWarm"), duration(wear.battery_warm_seconds) + " (" + t("health.warmCharging") + " " + duration(wear.battery_warm_charging_seconds) + ")"],
        [t("health.batteryHot"), duration(wear.battery_hot_plugged_seconds)],
        wear.battery_peak !== undefined ? [t("health.peak"), t("unit.c", number(wear.battery_peak, 1))] : null,
        [t("health.heatLimited"), duration(wear.heat_limited_seconds)]
      ]);
      hotApps(box, wear.hot_apps);
    }
  };

  function hotApps(parent, hot) {
    if (!hot || !(hot.apps || []).length) return;
    add(parent, "h3", null, t("health.hotApps") + " · " + t("health.hotMinutes", number(hot.minutes)));
    appRows(add(parent, "div", "live-apps"), hot.apps, { cls: "heat", value: (app) => app.minutes,
      figures: (app) => t("unit.min", app.minutes) + " · CPU " + number(app.cpu, 1) + "% · GPU " + number(app.gpu, 1) + "%" });
  }

  // Background: what starts by itself, with its switches.
  draw.background = function (root) {
    const box = card(root, t("bg.title"), true);
    const bar = add(box, "div", "toolbar");
    const buttons = [["bg.refresh", { refresh: true }], ["bg.full", { full: true }]];
    for (const [key, options] of buttons) {
      const button = add(bar, "button", null, t(key));
      button.type = "button";
      button.addEventListener("click", () => requestBackground(options));
    }
    const login = add(bar, "button", null, t("bg.loginItems"));
    login.type = "button";
    login.addEventListener("click", () => tell({ type: "openLoginItems" }));
    const listing = state.background;
    if (state.backgroundError) empty(box, state.backgroundError === "unavailable" ? t("bg.unavailable") : state.backgroundError);
    if (!listing) {
      if (!state.backgroundError) empty(box, t("bg.loading"));
      return;
    }
    if (listing.full_failed) add(box, "p", "warning", t("bg.failed"));
    if (!(listing.groups || []).length) empty(box, t("bg.empty"));
    for (const group of listing.groups || []) {
      const item = add(box, "div", "bg-group");
      const head = add(item, "div", "bg-head");
      appName(head, group.name);
      if (group.developer) add(head, "span", "muted", group.developer);
      if (group.usage) {
        const usage = group.usage;
        const parts = [t("bg.usage", number(usage.awake_minutes), number(listing.days))];
        if (usage.energy_share !== undefined) parts.push(t("bg.share", number(usage.energy_share, 1)));
        add(head, "span", "figures", parts.join(" · "));
      }
      for (const entry of group.items || []) {
        const row = add(item, "div", "bg-item");
        add(row, "span", "bg-name", entry.name);
        add(row, "span", "muted", t("bg." + entry.kind) + (entry.label ? " · " + entry.label : "") +
          (entry.not_allowed ? " · " + t("bg.notAllowed") : ""));
        const toggle = add(row, "button", "switch" + (entry.is_on ? " on" : ""), entry.is_on ? t("bg.on") : t("bg.off"));
        toggle.type = "button";
        toggle.setAttribute("role", "switch");
        toggle.setAttribute("aria-checked", entry.is_on ? "true" : "false");
        toggle.setAttribute("aria-label", entry.name);
        toggle.disabled = !entry.can_switch;
        toggle.addEventListener("click", () => {
          toggle.disabled = true;
          ask({ type: "setBackgroundItem", id: entry.id, on: !entry.is_on }).then(takeBackground, backgroundFailed);
        });
      }
    }
  };

  function requestBackground(options) {
    const body = { type: "backgroundItems" };
    if (options && options.full) body.full = true;
    if (options && options.refresh) body.refresh = true;
    ask(body).then(takeBackground, backgroundFailed);
  }

  function takeBackground(listing) {
    state.background = listing && typeof listing === "object" ? listing : null;
    state.backgroundError = null;
    redraw("background");
  }

  function backgroundFailed(error) {
    state.backgroundError = error && error.message ? error.message : String(error);
    redraw("background");
  }

  // Performance: the live machine figures, system statistics, the last 24 hours.
  draw.performance = function (root, doc) {
    const live = card(root, null, true);
    state.refs.machine = add(live, "div", "machine");
    state.refs.system = add(live, "div", "system");
    drawMachine();
    drawSystem();

    const points = doc.activity_24h || [];
    const now = (doc.current && doc.current.ts) || 0;
    const away = (doc.away_24h || []).map((period) => ({ from: period.from_ts, to: period.to_ts, cls: "band" }));
    const day = card(root, t("perf.day"), true);
    if (points.length) {
      const top = Charts.niceMax(Math.max(100, ...points.map((p) => Math.max(p.cpu, p.gpu))));
      day.appendChild(Charts.line({
        width: chartWidth(), height: 170, x0: now - 86400, x1: now, yMax: top, ySuffix: "%", label: t("perf.day"),
        series: [{ cls: "cpu", points: points.map((p) => [p.ts, p.cpu]), gap: 300 },
          { cls: "gpu", points: points.map((p) => [p.ts, p.gpu]), gap: 300 }],
        bands: away, xTicks: hourTicks(now - 86400, now, 3)
      }));
      legend(day, [["cpu", t("perf.cpu")], ["gpu", t("perf.gpu")], ["band", t("today.away")]]);
      const chip = points.filter((p) => p.chip !== undefined).map((p) => [p.ts, p.chip]);
      if (chip.length) {
        add(day, "h3", null, t("perf.chipTemp"));
        day.appendChild(Charts.line({
          width: chartWidth(), height: 110, x0: now - 86400, x1: now, yMin: 20, yMax: 100, ySuffix: "°",
          label: t("perf.chipTemp"), series: [{ cls: "chip", points: chip, gap: 300 }], bands: away,
          xTicks: hourTicks(now - 86400, now, 3)
        }));
      }
      const latest = points[points.length - 1];
      const facts2 = [];
      if (latest.mem !== undefined) facts2.push([t("perf.memory"), percent(latest.mem, 1)]);
      if (latest.swap !== undefined) facts2.push([t("perf.swap"), t("unit.mb", number(latest.swap))]);
      if (latest.apps_open !== undefined) facts2.push([t("perf.open"), number(latest.apps_open)]);
      if (latest.front !== undefined) facts2.push([t("perf.front"), latest.front]);
      facts(day, facts2);
    } else empty(day, t("now.noApps"));

    const perApp = card(root, t("perf.perApp"), true);
    const totals = new Map();
    for (const bucket of doc.app_buckets_24h || []) {
      for (const app of bucket.apps || []) {
        const entry = totals.get(app.app) || { app: app.app, energy: 0, cpu: 0, gpu: 0, peak: 0 };
        entry.energy += app.energy !== undefined ? app.energy : app.cpu;
        entry.cpu += app.cpu;
        entry.gpu += app.gpu;
        entry.peak = Math.max(entry.peak, app.peak);
        totals.set(app.app, entry);
      }
    }
    const ranked = Array.from(totals.values()).sort((a, b) => b.energy - a.energy).slice(0, 10);
    if (!ranked.length) empty(perApp, t("now.noApps"));
    let all = 0;
    for (const entry of totals.values()) all += entry.energy;
    appRows(perApp, ranked, { cls: "energy", value: (app) => app.energy,
      figures: (app) => t("today.share") + " " + percent(all ? app.energy / all * 100 : 0, 1) + " · " +
        t("perf.peak") + " " + number(app.peak, 1) });

    const now2 = card(root, t("now.liveApps"), true);
    state.refs.perfApps = add(now2, "div", "live-apps");
    drawLiveApps(state.refs.perfApps, liveAppList());
  };

  function liveAppList() {
    if (state.live && state.live.apps && Array.isArray(state.live.apps.apps)) return state.live.apps.apps;
    return ((state.doc && state.doc.live_apps) || []).map((app) => ({ app: app.app, cpu: app.cpu, power: app.power, gpu: app.gpu }));
  }

  function drawMachine() {
    const box = state.refs.machine;
    if (!box) return;
    box.textContent = "";
    const machine = state.live && state.live.machine;
    if (!machine) {
      if (!state.system) empty(box, t("perf.waiting"));
      return;
    }
    const tiles = add(box, "div", "tiles");
    if (machine.memory) {
      const memory = machine.memory;
      const cell = stat(tiles, t("perf.memory"), figure(gigabytes(memory.used_mb) + " / " + gigabytes(memory.total_mb)),
        t("perf.swap") + " " + t("unit.mb", number(memory.swap_mb)) + (memory.pressure ? " · " + t("perf.pressure") + " " + pressureText(memory.pressure) : ""));
      meter(cell.parentNode, memory.total_mb ? memory.used_mb / memory.total_mb : 0, "memory");
    }
    if (machine.storage) {
      const storage = machine.storage;
      const cell = stat(tiles, t("perf.storage"), t("perf.free", gigabytes(storage.free_mb)), gigabytes(storage.total_mb));
      meter(cell.parentNode, storage.total_mb ? 1 - storage.free_mb / storage.total_mb : 0, "storage");
      systemSettingsLink(cell.parentNode, "settings.openStorage", { type: "openSettingsPane", pane: "storage" });
    }
    stat(tiles, t("perf.open"), machine.apps_open === null || machine.apps_open === undefined ? t("none") : number(machine.apps_open),
      machine.front ? t("perf.front") + ": " + machine.front : null);
    if ((machine.apps || []).length) {
      add(box, "h3", null, t("perf.apps"));
      appRows(add(box, "div", "live-apps"), machine.apps, { cls: "memory", value: (app) => app.mb, redrawn: true,
        figures: (app) => t("unit.mb", number(app.mb)) });
    }
  }

  function gigabytes(mb) {
    return mb === undefined || mb === null ? t("none") : t("unit.gb", number(mb / 1024, 1));
  }

  function drawSystem() {
    const box = state.refs.system;
    if (!box) return;
    box.textContent = "";
    const stats = state.system;
    if (!stats) return;
    const tiles = add(box, "div", "tiles");
    if (stats.cpu) {
      const cell = stat(tiles, t("perf.cpu"), percent(stats.cpu.usage, 0),
        (stats.cpu.load || []).length ? t("perf.load") + " " + stats.cpu.load.map((v) => number(v, 2)).join(" ") : null);
      meter(cell.parentNode, (stats.cpu.usage || 0) / 100, "cpu");
    }
    if (stats.gpu !== undefined) {
      const cell = stat(tiles, t("perf.gpu"), percent(stats.gpu, 0));
      meter(cell.parentNode, (stats.gpu || 0) / 100, "gpu");
    }
    if (stats.thermal) {
      const thermal = stats.thermal;
      stat(tiles, t("perf.thermal"), thermal.chip_hottest !== undefined ? t("unit.c", number(thermal.chip_hottest, 0)) : t("none"),
        [thermal.battery !== undefined ? t("now.batteryTemp") + " " + t("unit.c", number(thermal.battery, 0)) : null,
          thermal.ssd !== undefined ? t("now.ssd") + " " + t("unit.c", number(thermal.ssd, 0)) : null].filter(Boolean).join(" · "));
    }
    if ((stats.fans || []).length) stat(tiles, t("perf.fans"), stats.fans.map((fan) => t("unit.rpm", number(fan.rpm))).join(" · "));
    if (stats.transfer) {
      const transfer = stats.transfer;
      stat(tiles, t("perf.disk"), t("unit.perSec", t("unit.mb", number((transfer.disk_read || 0) / 1048576, 1))) + " ↓",
        t("unit.perSec", t("unit.mb", number((transfer.disk_write || 0) / 1048576, 1))) + " ↑");
      stat(tiles, t("perf.network"), t("unit.perSec", t("unit.mb", number((transfer.network_in || 0) / 1048576, 2))) + " ↓",
        t("unit.perSec", t("unit.mb", number((transfer.network_out || 0) / 1048576, 2))) + " ↑");
    }
    if (stats.uptime !== undefined) stat(tiles, t("perf.uptime"), duration(stats.uptime),
      stats.processes !== undefined ? t("perf.processes") + " " + number(stats.processes) : null);
  }

  // --- Pictures of charts, saved or shared through the application

  // The charts a card shows: those folded away in a row's details are not.
  function cardCharts(box) {
    return Array.from(box.querySelectorAll("svg.chart")).filter((svg) => !svg.closest("details"));
  }

  function addChartTools(root) {
    if (!bridgeAvailable()) return;
    for (const box of root.querySelectorAll(".card")) {
      if (box.querySelector(":scope > .chart-tools") || !cardCharts(box).length) continue;
      box.classList.add("with-tools");
      const tools = h("div", "chart-tools");
      box.insertBefore(tools, box.firstChild);
      for (const [action, icon, key] of [["share", "#i-share", "share.share"], ["save", "#i-export", "share.save"]]) {
        const button = add(tools, "button", "icon-button chart-" + action);
        button.type = "button";
        button.title = t(key);
        button.setAttribute("aria-label", t(key));
        const svg = button.appendChild(document.createElementNS("http://www.w3.org/2000/svg", "svg"));
        svg.appendChild(document.createElementNS("http://www.w3.org/2000/svg", "use")).setAttribute("href", icon);
        button.addEventListener("click", () => shareChart(box, action));
      }
    }
  }

  function cardTitle(box) {
    const title = box.querySelector(":scope > h2");
    return title ? title.textContent : "";
  }

  // The card's title over its charts, drawn from the charts' own shapes and
  // resolved colours: the page's policy lets no picture of the page itself
  // be loaded back into a canvas.
  function chartPicture(box) {
    const charts = cardCharts(box);
    const title = cardTitle(box);
    const scale = 2, pad = 14, gap = 8, titleHeight = title ? 26 : 0;
    const sizes = charts.map((svg) => ({ w: svg.viewBox.baseVal.width, h: svg.viewBox.baseVal.height }));
    const width = Math.max(...sizes.map((size) => size.w)) + 2 * pad;
    const style = getComputedStyle(box);
    const key = legendLayout(box, width - 2 * pad, "12px " + style.fontFamily);
    const height = 2 * pad + titleHeight + sizes.reduce((sum, size) => sum + size.h, 0) + gap * (sizes.length - 1)
      + key.height;
    const canvas = document.createElement("canvas");
    canvas.width = Math.ceil(width * scale);
    canvas.height = Math.ceil(height * scale);
    const context = canvas.getContext("2d");
    context.scale(scale, scale);
    context.fillStyle = style.backgroundColor;
    context.fillRect(0, 0, width, height);
    if (title) {
      const rtl = document.documentElement.dir === "rtl";
      context.fillStyle = style.color;
      context.font = "600 14px " + style.fontFamily;
      context.direction = rtl ? "rtl" : "ltr";
      context.textAlign = rtl ? "right" : "left";
      context.textBaseline = "top";
      context.fillText(title, rtl ? width - pad : pad, pad);
    }
    let y = pad + titleHeight;
    charts.forEach((svg, index) => {
      context.save();
      context.translate(pad, y);
      paintChart(context, svg);
      context.restore();
      y += sizes[index].h + gap;
    });
    paintLegend(context, key, pad, y - gap, width - 2 * pad, style.color);
    return canvas;
  }

  // The card's legends as lines of swatches and labels that fit the width,
  // in the page's reading direction.
  function legendLayout(box, width, font) {
    const items = [];
    for (const legend of box.querySelectorAll(".legend")) {
      if (legend.closest("details")) continue;
      for (const item of legend.children) {
        const swatch = item.querySelector(".swatch");
        items.push({ colour: swatch ? getComputedStyle(swatch).backgroundColor : "transparent", text: item.textContent });
      }
    }
    const measure = document.createElement("canvas").getContext("2d");
    measure.font = font;
    const lines = [];
    let line = [], used = 0;
    for (const item of items) {
      item.width = 15 + measure.measureText(item.text).width;
      if (line.length && used + item.width > width) {
        lines.push(line);
        line = [];
        used = 0;
      }
      line.push(item);
      used += item.width + 14;
    }
    if (line.length) lines.push(line);
    return { lines: lines, font: font, height: lines.length ? 8 + lines.length * 18 : 0 };
  }

  function paintLegend(context, key, left, top, width, colour) {
    const rtl = document.documentElement.dir === "rtl";
    context.font = key.font;
    context.textBaseline = "middle";
    context.direction = rtl ? "rtl" : "ltr";
    context.textAlign = rtl ? "right" : "left";
    key.lines.forEach((line, index) => {
      const y = top + 8 + index * 18 + 9;
      let x = rtl ? left + width : left;
      for (const item of line) {
        context.fillStyle = item.colour;
        context.fillRect(rtl ? x - 10 : x, y - 5, 10, 10);
        context.fillStyle = colour;
        context.fillText(item.text, rtl ? x - 15 : x + 15, y);
        x += (rtl ? -1 : 1) * (item.width + 14);
      }
    });
  }

  function paintable(colour) {
    return Boolean(colour) && colour !== "none" && !/^rgba\(.*,\s*0\)$/.test(colour) && colour !== "transparent";
  }

  function paintChart(context, svg) {
    const anchors = { start: "left", middle: "center", end: "right" };
    for (const node of svg.querySelectorAll("rect, line, path, text")) {
      const style = getComputedStyle(node);
      if (style.display === "none" || style.visibility === "hidden") continue;
      const at = (name) => Number(node.getAttribute(name)) || 0;
      context.save();
      context.lineWidth = parseFloat(style.strokeWidth) || 1;
      context.lineCap = style.strokeLinecap || "butt";
      context.lineJoin = style.strokeLinejoin || "miter";
      const dashes = style.strokeDasharray && style.strokeDasharray !== "none"
        ? style.strokeDasharray.split(/[\s,]+/).map(parseFloat).filter(isFinite) : [];
      context.setLineDash(dashes);
      const tag = node.tagName.toLowerCase();
      if (tag === "text") {
        context.font = style.fontSize + " " + style.fontFamily;
        context.direction = "ltr";
        context.textAlign = anchors[node.getAttribute("text-anchor")] || "left";
        if (paintable(style.fill)) {
          context.fillStyle = style.fill;
          context.fillText(node.textContent, at("x"), at("y"));
        }
      } else {
        const path = tag === "path" ? new Path2D(node.getAttribute("d") || "") : new Path2D();
        if (tag === "rect") path.rect(at("x"), at("y"), at("width"), at("height"));
        if (tag === "line") {
          path.moveTo(at("x1"), at("y1"));
          path.lineTo(at("x2"), at("y2"));
        }
        if (tag !== "line" && paintable(style.fill)) {
          context.fillStyle = style.fill;
          context.fill(path);
        }
        if (paintable(style.stroke)) {
          context.strokeStyle = style.stroke;
          context.stroke(path);
        }
      }
      context.restore();
    }
  }

  function shareChart(box, action) {
    let note = box.querySelector(":scope > .chart-note");
    if (!note) {
      note = add(box, "p", "chart-note muted");
      note.setAttribute("role", "status");
    }
    const show = (text, warning) => {
      note.textContent = text;
      note.classList.toggle("warning", Boolean(warning));
    };
    let png;
    try {
      png = chartPicture(box).toDataURL("image/png").replace(/^data:image\/png;base64,/, "");
    } catch (error) {
      show(errorText(error), true);
      return Promise.resolve(false);
    }
    const rect = box.getBoundingClientRect();
    return ask({ type: "shareImage", png: png, name: cardTitle(box) || state.mac, action: action,
      rect: { x: rect.left, y: rect.top, w: rect.width, h: rect.height } })
      .then((done) => show(done === true ? t(action === "save" ? "share.saved" : "share.shared") : ""),
        (error) => show(errorText(error), true));
  }

  // --- The settings panel: shows what the application replies, never what
  // the page assumed it would.

  function openSettings(open) {
    state.settingsOpen = open;
    document.getElementById("settings").hidden = !open;
    document.getElementById("act-settings").setAttribute("aria-expanded", open ? "true" : "false");
    if (!open) return;
    drawSettings();
    ask({ type: "getSettings" }).then(takeSettings, settingsFailed);
  }

  function takeSettings(settings) {
    if (settings && typeof settings === "object" && !Array.isArray(settings)) {
      state.settings = settings;
      state.settingsNote = "";
    }
    drawSettings();
  }

  function settingsFailed(error) {
    state.settingsNote = errorText(error);
    drawSettings();
  }

  function changeSettings(change) {
    ask({ type: "setSettings", settings: change }).then(takeSettings, settingsFailed);
  }

  function settingRow(parent, id, label) {
    const row = add(parent, "div", "setting");
    const name = add(row, "label", null, label);
    name.htmlFor = id;
    return row;
  }

  function toggleSetting(parent, key, label) {
    const row = add(parent, "div", "setting toggle");
    const box = add(row, "input");
    box.type = "checkbox";
    box.id = "set-" + key;
    box.checked = state.settings[key] === true;
    box.addEventListener("change", () => changeSettings({ [key]: box.checked }));
    const name = add(row, "label", null, label);
    name.htmlFor = box.id;
    return row;
  }

  function numberSetting(parent, key, label, low, high, unit) {
    const row = settingRow(parent, "set-" + key, label);
    const field = add(row, "input");
    field.type = "number";
    field.id = "set-" + key;
    field.min = String(low);
    field.max = String(high);
    field.step = "1";
    field.value = String(state.settings[key]);
    field.addEventListener("change", () => {
      const value = Number(field.value);
      if (field.value === "" || !isFinite(value)) drawSettings();
      else changeSettings({ [key]: Math.round(value) });
    });
    add(row, "span", "muted", unit);
    return row;
  }

  // Every charger the page knows: the one connected now and every one the
  // user named before.
  function knownChargers() {
    const names = (state.settings && state.settings.charger_names) || {};
    const chargers = [];
    const source = current().source;
    if (source && typeof source.signature === "string" && source.signature)
      chargers.push({ signature: source.signature, name: String(source.name || source.signature), connected: true });
    for (const signature of Object.keys(names)) {
      if (!chargers.some((charger) => charger.signature === signature))
        chargers.push({ signature: signature, name: signature, connected: false });
    }
    return chargers;
  }

  function chargerSettings(parent) {
    const group = add(parent, "fieldset", "setting-group chargers");
    add(group, "legend", null, t("settings.chargers"));
    const chargers = knownChargers();
    if (!chargers.length) empty(group, t("settings.chargers.none"));
    const names = state.settings.charger_names || {};
    chargers.forEach((charger, index) => {
      const row = add(group, "div", "setting charger");
      const label = add(row, "label");
      label.htmlFor = "set-charger-" + index;
      add(label, "span", null, charger.name).dir = "auto";
      if (charger.connected) add(label, "span", "muted", " · " + t("settings.charger.connected"));
      const edit = add(row, "div", "charger-edit");
      const field = add(edit, "input");
      field.type = "text";
      field.dir = "auto";
      field.id = "set-charger-" + index;
      field.maxLength = 40;
      field.placeholder = t("settings.charger.nickname");
      field.value = typeof names[charger.signature] === "string" ? names[charger.signature] : "";
      field.dataset.signature = charger.signature;
      const name = (text) => changeSettings({ charger_name: { signature: charger.signature, name: text } });
      field.addEventListener("keydown", (event) => {
        if (event.key === "Enter") name(field.value);
      });
      const save = add(edit, "button", null, t("settings.charger.save"));
      save.type = "button";
      save.addEventListener("click", () => name(field.value));
      const clear = add(edit, "button", null, t("settings.charger.clear"));
      clear.type = "button";
      clear.disabled = !names[charger.signature];
      clear.addEventListener("click", () => name(""));
    });
  }

  function drawSettings() {
    const body = document.getElementById("settings-body");
    if (!state.settingsOpen) return;
    const focused = document.activeElement && body.contains(document.activeElement) ? document.activeElement.id : "";
    body.textContent = "";
    setText(document.getElementById("settings-note"), state.settingsNote);
    const settings = state.settings;
    if (!settings) {
      if (!state.settingsNote) empty(body, t("settings.loading"));
      return;
    }
    const alerts = add(body, "fieldset", "setting-group");
    add(alerts, "legend", null, t("settings.alerts"));
    toggleSetting(alerts, "low_battery", t("settings.low"));
    numberSetting(alerts, "low_threshold", t("settings.threshold"), 5, 50, "%");
    toggleSetting(alerts, "health", t("settings.health"));
    toggleSetting(alerts, "cycles", t("settings.cycles"));
    toggleSetting(alerts, "high_draw", t("settings.draw"));
    numberSetting(alerts, "high_draw_watts", t("settings.drawWatts"), 5, 60, t("unit.w", "").trim());

    const app = add(body, "fieldset", "setting-group");
    add(app, "legend", null, t("settings.app"));
    const language = add(settingRow(app, "set-language", t("settings.language")), "select");
    language.id = "set-language";
    for (const code of ["en", "ar"]) {
      const option = add(language, "option", null, t("lang." + code));
      option.value = code;
    }
    language.value = settings.language === "ar" ? "ar" : "en";
    language.addEventListener("change", () => changeSettings({ language: language.value }));
    toggleSetting(app, "show_in_dock", t("settings.dock"));
    toggleSetting(app, "show_in_menu_bar", t("settings.menuBar"));
    const login = toggleSetting(app, "open_at_login", t("settings.login"));
    add(login, "span", "muted", wordText("settings.login.", settings.login_status));

    chargerSettings(body);
    if (focused && document.getElementById(focused)) document.getElementById(focused).focus();
  }

  // --- Live figures, once a second

  function liveMode(live) {
    return !live.plugged ? "On battery" : live.charging ? "Charging" : live.full ? "Fully charged" : "Plugged in · Not charging";
  }

  // Touches only the figures that changed, so a push costs next to nothing.
  function applyLive(live) {
    const refs = state.refs;
    const mode = liveMode(live);
    showStale();
    setText(refs.status, percent(live.charge) + " · " + modeText(mode) + " · " + clock(live.ts));
    const apps = live.apps && Array.isArray(live.apps.apps) ? live.apps.apps : null;
    if (refs.charge) {
      setText(refs.charge, percent(live.charge));
      refs.chargeBar.style.width = Math.max(0, Math.min(100, live.charge || 0)) + "%";
      setText(refs.mode, modeText(mode));
      const meterClass = "meter battery " + modeClass[mode];
      if (refs.chargeBar.parentNode.className !== meterClass) refs.chargeBar.parentNode.className = meterClass;
      if (live.system_mw !== undefined) setText(refs.power, watts(live.system_mw / 1000));
      if (live.voltage_mv !== undefined) setText(refs.voltage, t("unit.mv", number(live.voltage_mv / 1000, 2)));
      if (live.amperage_ma !== undefined) setText(refs.amperage, t("unit.ma", number(live.amperage_ma)));
      if (live.battery_mw !== undefined) setText(refs.batteryPower, watts(live.battery_mw / 1000));
      setText(refs.input, live.input_mw !== undefined ? watts(live.input_mw / 1000) + " · " + t("unit.mv", number(live.input_mv / 1000, 1)) : t("none"));
      if (live.apps && live.apps.temps) setText(refs.temps, temperatures(live.apps.temps));
      if (apps && refs.liveApps) drawLiveApps(refs.liveApps, apps);
    }
    if (state.section === "performance") {
      if (live.machine) drawMachine();
      if (apps && refs.perfApps) drawLiveApps(refs.perfApps, apps);
    }
  }


  // --- Tabs

  function redraw(name) {
    state.dirty.add(name);
    if (state.section === name) show(name);
  }

  function show(name) {
    const root = document.getElementById("sec-" + name);
    if (!state.dirty.has(name) || !state.doc) return;
    state.dirty.delete(name);
    measure();
    root.textContent = "";
    try {
      draw[name](root, state.doc);
      addChartTools(root);
    } catch (error) {
      console.error("Drawing " + name + " failed: " + (error && error.stack ? error.stack : error));
    }
  }

  function select(name, fromApp) {
    if (sectionNames.indexOf(name) < 0) return;
    const previous = state.section;
    state.section = name;
    for (const section of sectionNames) {
      const tab = document.getElementById("tab-" + section);
      const chosen = section === name;
      tab.setAttribute("aria-selected", chosen ? "true" : "false");
      tab.tabIndex = chosen ? 0 : -1;
      document.getElementById("sec-" + section).hidden = !chosen;
    }
    if (previous !== name && (name === "now" || name === "performance")) state.dirty.add(name);
    show(name);
    if (name === "background" && !state.background) requestBackground();
    if (previous !== name) {
      if (name === "performance") tell({ type: "systemStats", on: true });
      else if (previous === "performance") tell({ type: "systemStats", on: false });
      if (!fromApp) tell({ type: "tabChanged", tab: name });
    }
  }

  function keyboard(event) {
    const index = sectionNames.indexOf(state.section);
    const forward = document.documentElement.dir === "rtl" ? "ArrowLeft" : "ArrowRight";
    const backward = document.documentElement.dir === "rtl" ? "ArrowRight" : "ArrowLeft";
    let next = null;
    if (event.key === forward) next = (index + 1) % sectionNames.length;
    else if (event.key === backward) next = (index + sectionNames.length - 1) % sectionNames.length;
    else if (event.key === "Home") next = 0;
    else if (event.key === "End") next = sectionNames.length - 1;
    if (next === null) return;
    event.preventDefault();
    select(sectionNames[next]);
    document.getElementById("tab-" + sectionNames[next]).focus();
  }

  // --- Export and print of a day

  function shownDay() {
    if (state.section === "history" && state.openDay) return state.openDay;
    const days = (state.doc && state.doc.daily_reports) || [];
    return days.length ? days[0].date : null;
  }

  function csvField(value) {
    const text = value === undefined || value === null ? "" : String(value);
    return /[",\n\r]/.test(text) ? "\"" + text.replace(/"/g, "\"\"") + "\"" : text;
  }

  function dayCsv(report) {
    const lines = ["time,charge,mode,dark_wake,system_mw,battery_temp"];
    for (const level of report.levels || []) {
      lines.push([level.at, level.charge, level.mode, level.dark_wake ? 1 : 0, level.system_mw, level.battery_temp].map(csvField).join(","));
    }
    return lines.join("\n") + "\n";
  }

  function exportDay() {
    const date = shownDay();
    if (!date) return Promise.resolve(false);
    return loadDay(date).then((report) => ask({ type: "saveFile", name: "battery-" + date + ".csv", text: dayCsv(report) }))
      .catch((error) => {
        console.warn("Export failed: " + (error && error.message ? error.message : error));
        return false;
      });
  }

  function printDay() {
    const date = shownDay();
    if (!date) return Promise.resolve(false);
    select("history");
    openDay(date);
    return loadDay(date).then(() => ask({ type: "print" })).catch(() => false);
  }

  // --- What the application calls

  window.appUpdate = function (update) {
    state.update = update && typeof update === "object" ? update : null;
    drawUpdate();
  };

  window.appSelectTab = function (name) {
    select(String(name), true);
  };

  window.appSetLanguage = function (code) {
    state.lang = code === "ar" ? "ar" : "en";
    document.documentElement.lang = state.lang;
    document.documentElement.dir = state.lang === "ar" ? "rtl" : "ltr";
    translateStatic();
    drawHeader();
    drawUpdate();
    drawSettings();
    for (const name of sectionNames) state.dirty.add(name);
    show(state.section);
  };

  window.appLive = function (live) {
    if (!live || typeof live !== "object") return;
    state.live = live;
    applyLive(live);
  };

  window.appSystem = function (stats) {
    if (!stats || typeof stats !== "object") return;
    state.system = stats;
    if (state.section === "performance") {
      drawSystem();
      if (!(state.live && state.live.machine)) drawMachine();
    }
  };

  window.appExportDay = exportDay;
  window.appPrint = function (what) {
    return what === "day" ? printDay() : ask({ type: "print" }).catch(() => false);
  };

  window.addEventListener("battery-data", (event) => {
    if (!event.detail || typeof event.detail !== "object") return;
    takeDocument(event.detail);
    show(state.section);
  });

  window.addEventListener("battery-day", (event) => {
    const report = event.detail;
    if (!report || !report.summary || typeof report.summary.date !== "string") return;
    state.days[report.summary.date] = report;
  });

  function takeDocument(doc) {
    state.doc = doc;
    state.offset = offsetOf(doc.current && doc.current.at);
    // A newer document may change any day but the past ones already loaded;
    // today's is fetched again when it is next shown.
    const today = (doc.daily_reports || [])[0];
    if (today) delete state.days[today.date];
    for (const name of sectionNames) state.dirty.add(name);
    drawHeader();
    // A new document may bring a charger; a nickname being typed is kept.
    const typing = document.activeElement && document.activeElement.closest && document.activeElement.closest("#settings .charger");
    if (!typing) drawSettings();
  }

  function start() {
    state.mac = String(parseBlock("mac-name", "") || "");
    const doc = parseBlock("dashboard-data", null);
    for (const name of sectionNames) {
      const tab = document.getElementById("tab-" + name);
      tab.addEventListener("click", () => select(name));
      tab.addEventListener("keydown", keyboard);
    }
    document.getElementById("act-refresh").addEventListener("click", () => tell({ type: "refresh" }));
    document.getElementById("act-export").addEventListener("click", exportDay);
    document.getElementById("act-print").addEventListener("click", () => window.appPrint("day"));
    const settingsButton = document.getElementById("act-settings");
    settingsButton.hidden = !bridgeAvailable();
    settingsButton.addEventListener("click", () => openSettings(!state.settingsOpen));
    document.getElementById("settings-close").addEventListener("click", () => {
      openSettings(false);
      settingsButton.focus();
    });
    document.getElementById("settings").addEventListener("keydown", (event) => {
      if (event.key !== "Escape") return;
      openSettings(false);
      settingsButton.focus();
    });
    document.getElementById("update-install").addEventListener("click", () => tell({ type: "installUpdate" }));
    document.getElementById("update-later").addEventListener("click", () => {
      tell({ type: "dismissUpdate" });
      window.appUpdate(null);
    });
    // Charts follow the width alone: a window made only taller keeps its
    // open rows.
    let resizeTimer = 0, drawnWidth = window.innerWidth;
    window.addEventListener("resize", () => {
      if (window.innerWidth === drawnWidth) return;
      drawnWidth = window.innerWidth;
      clearTimeout(resizeTimer);
      resizeTimer = setTimeout(() => redraw(state.section), 150);
    });
    translateStatic();
    if (doc && typeof doc === "object") takeDocument(doc);
    else drawHeader();
    select(state.section, true);
    document.documentElement.classList.add("ready");
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
