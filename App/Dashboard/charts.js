// Small SVG charts: a line over time with shaded bands and tick marks, and
// bars per category, plain or stacked. Colours come from the style sheet
// through class names, so light, dark and print need no redraw. Every text
// goes in as text; charts read left to right in both languages.
"use strict";

window.Charts = (function () {
  const ns = "http://www.w3.org/2000/svg";

  function el(name, attrs, parent) {
    const node = document.createElementNS(ns, name);
    for (const key in attrs) node.setAttribute(key, attrs[key]);
    if (parent) parent.appendChild(node);
    return node;
  }

  function text(parent, x, y, value, cls, anchor) {
    const node = el("text", { x: x, y: y, class: cls || "axis", "text-anchor": anchor || "middle" }, parent);
    node.textContent = value;
    return node;
  }

  function frame(width, height, label) {
    const svg = el("svg", { viewBox: "0 0 " + width + " " + height, width: width, height: height,
      role: "img", dir: "ltr", class: "chart" });
    if (label) el("title", {}, svg).textContent = label;
    return svg;
  }

  function niceMax(value) {
    if (!(value > 0)) return 1;
    const power = Math.pow(10, Math.floor(Math.log10(value)));
    for (const step of [1, 2, 2.5, 5, 10]) if (step * power >= value) return step * power;
    return 10 * power;
  }

  // Room for the longest value label of the y axis.
  function leftMargin(yMax, suffix) {
    return 12 + 6.5 * (formatTick(yMax) + (suffix || "")).length;
  }

  // A tick label kept inside the chart at either edge.
  function tickLabel(svg, x, y, value, width) {
    const anchor = x < 20 ? "start" : x > width - 20 ? "end" : "middle";
    return text(svg, x, y, value, "axis", anchor);
  }

  // opts: width, height, x0, x1, yMin, yMax, ySuffix, series [{cls, points [[x, y]], gap}],
  // bands [{from, to, cls, title}], marks [{x, cls, title}], xTicks [{x, label}], label
  function line(opts) {
    const width = Math.max(opts.width, 200), height = opts.height || 170;
    const yMax = opts.yMax || 100, yMin = opts.yMin || 0;
    const left = leftMargin(yMax, opts.ySuffix), right = 8, top = 8, bottom = 22;
    const plotW = width - left - right, plotH = height - top - bottom;
    const x0 = opts.x0, span = (opts.x1 - opts.x0) || 1;
    const sx = (x) => left + (x - x0) / span * plotW;
    const sy = (y) => top + plotH - (Math.max(yMin, Math.min(y, yMax)) - yMin) / (yMax - yMin) * plotH;
    const svg = frame(width, height, opts.label);

    for (const band of opts.bands || []) {
      const from = Math.max(band.from, x0), to = Math.min(band.to, opts.x1);
      if (to <= from) continue;
      const rect = el("rect", { x: sx(from), y: top, width: Math.max(1, sx(to) - sx(from)), height: plotH,
        class: band.cls || "band" }, svg);
      if (band.title) el("title", {}, rect).textContent = band.title;
    }
    for (let i = 0; i <= 4; ++i) {
      const value = yMin + (yMax - yMin) * i / 4, y = sy(value);
      el("line", { x1: left, x2: width - right, y1: y, y2: y, class: "grid" }, svg);
      text(svg, left - 4, y + 4, formatTick(value) + (opts.ySuffix || ""), "axis", "end");
    }
    for (const tick of opts.xTicks || []) {
      if (tick.x < x0 || tick.x > opts.x1) continue;
      tickLabel(svg, sx(tick.x), height - 6, tick.label, width);
    }
    for (const series of opts.series || []) {
      let d = "", last = null;
      for (const point of series.points) {
        const command = last === null || (series.gap && point[0] - last > series.gap) ? "M" : "L";
        d += command + sx(point[0]).toFixed(1) + " " + sy(point[1]).toFixed(1);
        last = point[0];
      }
      if (d) el("path", { d: d, class: "series " + (series.cls || "") }, svg);
    }
    for (const mark of opts.marks || []) {
      if (mark.x < x0 || mark.x > opts.x1) continue;
      const x = sx(mark.x);
      const tick = el("line", { x1: x, x2: x, y1: top + plotH - 8, y2: top + plotH, class: mark.cls || "mark" }, svg);
      if (mark.title) el("title", {}, tick).textContent = mark.title;
    }
    return svg;
  }

  // opts: width, height, labels [text], stacks [{cls, values [number]}], titles [text],
  // yMax, ySuffix, every (label every n-th bar), label
  function bars(opts) {
    const width = Math.max(opts.width, 200), height = opts.height || 170;
    const count = opts.labels.length || 1;
    let total = 0;
    for (let i = 0; i < count; ++i) {
      let sum = 0;
      for (const stack of opts.stacks) sum += Math.max(0, stack.values[i] || 0);
      total = Math.max(total, sum);
    }
    const yMax = opts.yMax || niceMax(total);
    const left = leftMargin(yMax, opts.ySuffix), right = 8, top = 8, bottom = 22;
    const plotW = width - left - right, plotH = height - top - bottom;
    const svg = frame(width, height, opts.label);
    for (let i = 0; i <= 4; ++i) {
      const value = yMax * i / 4, y = top + plotH - value / yMax * plotH;
      el("line", { x1: left, x2: width - right, y1: y, y2: y, class: "grid" }, svg);
      text(svg, left - 4, y + 4, formatTick(value) + (opts.ySuffix || ""), "axis", "end");
    }
    const slot = plotW / count, barW = Math.max(1, slot * 0.7);
    const every = opts.every || Math.max(1, Math.ceil(count / Math.max(1, Math.floor(plotW / 44))));
    for (let i = 0; i < count; ++i) {
      let base = top + plotH;
      const x = left + i * slot + (slot - barW) / 2;
      const group = el("g", {}, svg);
      if (opts.titles && opts.titles[i]) el("title", {}, group).textContent = opts.titles[i];
      for (const stack of opts.stacks) {
        const value = Math.max(0, Math.min(stack.values[i] || 0, yMax));
        const h = value / yMax * plotH;
        if (h > 0) el("rect", { x: x, y: base - h, width: barW, height: h, class: "bar " + (stack.cls || "") }, group);
        base -= h;
      }
      if (i % every === 0 && opts.labels[i] !== undefined) text(svg, x + barW / 2, height - 6, opts.labels[i], "axis");
    }
    return svg;
  }

  function formatTick(value) {
    return Math.abs(value - Math.round(value)) < 1e-9 ? String(Math.round(value)) : value.toFixed(1);
  }

  return { line: line, bars: bars, niceMax: niceMax };
})();
