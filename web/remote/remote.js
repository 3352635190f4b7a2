// The organ console's remote page. Talks only to the console that served it:
// pairing with the code on the console's screen, then every request with the
// token kept in this browser (localStorage, never a cookie). The state comes
// as server-sent events read through fetch, so that the token travels in a
// header and never in an address.
"use strict";

const TOKEN_KEY = "orgue.token";
const THEME_KEY = "orgue.theme";
const HEARTBEAT_MS = 3000;
const NOTE_NAMES = ["Do", "Do♯", "Ré", "Mi♭", "Mi", "Fa", "Fa♯", "Sol", "Sol♯", "La", "Si♭", "Si"];

let token = localStorage.getItem(TOKEN_KEY);
let state = null;
let streamAbort = null;
let heartbeat = null;
let wantedNote = 60;

const $ = (id) => document.getElementById(id);

function noteName(midi) {
  // Octave numbering of French organ builders: the lowest C of a 56-note
  // manual (MIDI 36) is Do1.
  return NOTE_NAMES[midi % 12] + (Math.floor(midi / 12) - 2);
}

function setStatus(text, live) {
  $("status").textContent = text;
  $("status").classList.toggle("live", !!live);
}

function say(text) {
  $("message").textContent = text || "";
}

async function api(path, body) {
  const options = { method: body === undefined ? "GET" : "POST", headers: {} };
  if (token) options.headers.Authorization = "Bearer " + token;
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(path, options);
  } catch (e) {
    say("Console injoignable.");
    throw e;
  }
  if (response.status === 401 && path !== "/api/pair") {
    forget("Ce téléphone n'est plus appairé.");
    throw new Error("unpaired");
  }
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) {
    say(answer.error || "Refusé (" + response.status + ")");
    const e = new Error(answer.error || String(response.status));
    e.status = response.status;
    throw e;
  }
  say("");
  return answer;
}

function send(path, body) {
  api(path, body).catch(() => {});
}

// ---- Pairing ----

function showPairing(message) {
  $("console").hidden = true;
  $("pairing").hidden = false;
  $("pair-message").textContent = message || "";
  setStatus("Non appairé", false);
}

function forget(message) {
  token = null;
  localStorage.removeItem(TOKEN_KEY);
  if (streamAbort) streamAbort.abort();
  stopHeartbeat();
  showPairing(message);
}

$("pair-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  const code = $("code").value.trim();
  const name = $("name").value.trim() || "Téléphone";
  try {
    const answer = await api("/api/pair", { code, name });
    token = answer.token;
    localStorage.setItem(TOKEN_KEY, token);
    $("code").value = "";
    start();
  } catch (e) {
    $("pair-message").textContent =
      e.status === 429 ? "Trop d'essais : attendez une minute, puis lisez le nouveau code."
      : e.status === 403 ? "Code faux." : "Appairage impossible.";
  }
});

$("forget").addEventListener("click", () => forget(""));

// ---- The state ----

function render() {
  if (!state) return;
  const c = state.combination;
  $("combination-number").textContent = c.number;
  $("combination-name").textContent = c.name;
  renderBlocks();
  renderReplay();
  renderTuner();
}

function renderBlocks() {
  const root = $("blocks");
  // Built once per organ, then only the drawn states change, so that a
  // finger on a stop never finds it moved.
  const shape = state.blocks.map((b) => b.name + ":" + b.stops.map((s) => s.number).join(",")).join(";");
  if (root.dataset.shape !== shape) {
    root.dataset.shape = shape;
    root.textContent = "";
    for (const block of state.blocks) {
      const section = document.createElement("section");
      section.className = "block";
      const title = document.createElement("h3");
      title.textContent = block.name;
      const grid = document.createElement("div");
      grid.className = "stops";
      for (const stop of block.stops) {
        const button = document.createElement("button");
        button.type = "button";
        button.className = "stop";
        button.dataset.stop = stop.number;
        const number = document.createElement("span");
        number.className = "number";
        number.textContent = stop.number;
        const name = document.createElement("span");
        name.textContent = stop.name;
        button.append(number, name);
        button.addEventListener("click", () => {
          const drawn = !button.classList.contains("on");
          send("/api/stop", { number: stop.number, drawn });
        });
        grid.append(button);
      }
      section.append(title, grid);
      root.append(section);
    }
  }
  for (const block of state.blocks) {
    for (const stop of block.stops) {
      const button = root.querySelector('[data-stop="' + stop.number + '"]');
      if (button) {
        button.classList.toggle("on", stop.drawn);
        button.setAttribute("aria-pressed", stop.drawn ? "true" : "false");
      }
    }
  }
}

function renderReplay() {
  const r = state.replay;
  $("replay-unavailable").hidden = r.available;
  $("replay-controls").hidden = !r.available;
  if (!r.available) return;
  const words = { playing: "Lecture : ", paused: "En pause : ", stopped: "Arrêté" };
  $("replay-state").textContent = (words[r.state] || "") + (r.state === "stopped" ? "" : r.file);
  if (document.activeElement !== $("tempo")) {
    $("tempo").value = r.tempo;
    $("tempo-value").textContent = r.tempo + " %";
  }
  const list = $("recordings");
  const names = r.recordings.join("\n");
  if (list.dataset.names !== names) {
    list.dataset.names = names;
    list.textContent = "";
    for (const name of r.recordings) {
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.dataset.file = name;
      button.textContent = "▶ " + name;
      button.addEventListener("click", () => send("/api/replay", { action: "play", file: name }));
      item.append(button);
      list.append(item);
    }
  }
  for (const button of list.querySelectorAll("button"))
    button.classList.toggle("current", r.state !== "stopped" && button.dataset.file === r.file);
}

function renderTuner() {
  const t = state.tuner;
  const select = $("tuner-rank");
  const names = state.ranks.map((r) => r.name).join("\n");
  if (select.dataset.names !== names) {
    select.dataset.names = names;
    select.textContent = "";
    for (const rank of state.ranks) {
      const option = document.createElement("option");
      option.value = rank.index;
      option.textContent = rank.index + " – " + rank.name;
      select.append(option);
    }
  }
  if (t.held) {
    select.value = t.rank;
    wantedNote = t.key;
  }
  $("tuner-note").textContent = noteName(wantedNote) + (t.held ? " (tenue)" : "");
  $("tuner-note").classList.toggle("held", t.held);
  if (document.activeElement !== $("tuner-auto")) $("tuner-auto").value = String(t.auto);
  if (t.held) startHeartbeat();
  else stopHeartbeat();
}

// ---- The event stream ----

async function follow() {
  if (streamAbort) streamAbort.abort();
  const abort = new AbortController();
  streamAbort = abort;
  let delay = 500;
  while (token && !abort.signal.aborted) {
    try {
      const response = await fetch("/api/events", {
        headers: { Authorization: "Bearer " + token },
        signal: abort.signal,
      });
      if (response.status === 401) {
        forget("Ce téléphone n'est plus appairé.");
        return;
      }
      if (!response.ok) throw new Error(String(response.status));
      setStatus("Connecté", true);
      delay = 500;
      const reader = response.body.getReader();
      const decoder = new TextDecoder();
      let buffer = "";
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        buffer += decoder.decode(value, { stream: true });
        let end;
        while ((end = buffer.indexOf("\n\n")) >= 0) {
          const event = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const data = event.split("\n").filter((l) => l.startsWith("data: ")).map((l) => l.slice(6)).join("\n");
          if (data) {
            state = JSON.parse(data);
            render();
          }
        }
      }
    } catch (e) {
      if (abort.signal.aborted) return;
    }
    setStatus("Reconnexion…", false);
    await new Promise((resolve) => setTimeout(resolve, delay));
    delay = Math.min(delay * 2, 5000);
  }
}

// ---- Controls ----

$("previous").addEventListener("click", () => send("/api/combination", { step: -1 }));
$("next").addEventListener("click", () => send("/api/combination", { step: 1 }));
$("cancel").addEventListener("click", () => send("/api/cancel", {}));
$("recall-form").addEventListener("submit", (event) => {
  event.preventDefault();
  const n = parseInt($("recall-number").value, 10);
  if (n >= 0 && n <= 999) send("/api/combination", { recall: n });
});

$("replay-pause").addEventListener("click", () => send("/api/replay", { action: "pause" }));
$("replay-resume").addEventListener("click", () => send("/api/replay", { action: "resume" }));
$("replay-stop").addEventListener("click", () => send("/api/replay", { action: "stop" }));
$("tempo").addEventListener("input", () => { $("tempo-value").textContent = $("tempo").value + " %"; });
$("tempo").addEventListener("change", () =>
  send("/api/replay", { action: "tempo", percent: parseInt($("tempo").value, 10) }));

function held() { return state && state.tuner.held; }
function hold() {
  const rank = parseInt($("tuner-rank").value, 10);
  if (rank >= 0) send("/api/tuner", { rank, key: wantedNote });
}
function move(semitones) {
  if (held()) {
    send("/api/tuner", { step: semitones });
  } else {
    wantedNote = Math.min(99, Math.max(36, wantedNote + semitones));
    renderTuner();
  }
}
$("tuner-hold").addEventListener("click", hold);
$("tuner-release").addEventListener("click", () => send("/api/tuner", { release: true }));
$("note-up").addEventListener("click", () => move(1));
$("note-down").addEventListener("click", () => move(-1));
$("octave-up").addEventListener("click", () => (held() ? send("/api/tuner", { octave: 1 }) : move(12)));
$("octave-down").addEventListener("click", () => (held() ? send("/api/tuner", { octave: -1 }) : move(-12)));
$("tuner-rank").addEventListener("change", () => { if (held()) hold(); });
$("tuner-auto").addEventListener("change", () =>
  send("/api/tuner", { auto: parseInt($("tuner-auto").value, 10) }));

// While a pipe is held the page tells the console it is still here; a
// phone put in a pocket (page hidden) lets the hold time out.
function startHeartbeat() {
  if (heartbeat) return;
  heartbeat = setInterval(() => {
    if (document.visibilityState === "visible") send("/api/tuner", { heartbeat: true });
  }, HEARTBEAT_MS);
}
function stopHeartbeat() {
  if (heartbeat) clearInterval(heartbeat);
  heartbeat = null;
}

for (const tab of document.querySelectorAll(".tab")) {
  tab.addEventListener("click", () => {
    for (const t of document.querySelectorAll(".tab")) t.classList.toggle("active", t === tab);
    for (const panel of document.querySelectorAll(".panel")) panel.hidden = panel.id !== tab.dataset.tab;
  });
}

function applyTheme(day) {
  document.documentElement.classList.toggle("day", day);
  $("theme").textContent = day ? "Nuit" : "Jour";
}
$("theme").addEventListener("click", () => {
  const day = !document.documentElement.classList.contains("day");
  localStorage.setItem(THEME_KEY, day ? "day" : "night");
  applyTheme(day);
});
applyTheme(localStorage.getItem(THEME_KEY) === "day");

function start() {
  $("pairing").hidden = true;
  $("console").hidden = false;
  setStatus("Connexion…", false);
  follow();
}

if (token) start();
else showPairing("");
