// The page's script: fetches the fonts, starts the simulated PC
// (tinct-vestra.wasm), passes keys to it, draws its screen on the canvas and
// sounds its bell. Everything it loads comes from the page's own folder.
'use strict';

// The console fonts the screen is drawn with, as pictures/cp437_fonts.h names them.
const FONT_FILES = ['default8x16.psf.gz', 'cp865-8x14.psf.gz', 'cp850-8x14.psf.gz',
                    'cp865-8x8.psf.gz', 'cp850-8x8.psf.gz'];
// The BIOS's bell: about 896 Hz (the timer's divisor 533h) for 7/64 of a second.
const BELL_HERTZ = 1193182 / 0x533;
const BELL_SECONDS = 7 / 64;

// Scan codes of the keys a PC's keyboard gives as extended keys (00h, scan code).
const EXTENDED = {
  Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D,
  End: 0x4F, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
  F11: 0x85, F12: 0x86,
};
// F1 to F10 plain, with Shift, Ctrl and Alt.
const FUNCTION_KEY_BASE = { plain: 0x3B, shift: 0x54, ctrl: 0x5E, alt: 0x68 };
// Alt with a letter: the letter key's scan code.
const ALT_LETTERS = 'QWERTYUIOP'.split('').map((l, i) => [l, 0x10 + i])
  .concat('ASDFGHJKL'.split('').map((l, i) => [l, 0x1E + i]))
  .concat('ZXCVBNM'.split('').map((l, i) => [l, 0x2C + i]));
const CONTROL = { Enter: 0x0D, Backspace: 0x08, Tab: 0x09, Escape: 0x1B };

// What tests and the curious can watch: the bells, the programs' ends and the first prompt.
const tinctVestra = window.tinctVestra = {
  bells: [],          // performance.now() of each bell
  ends: [],           // {exitCode, at} of each program's end
  endPicture: null,   // the canvas as the last program left it (ImageData)
  firstPromptAt: null,
  atPrompt: false,
  problem: null,
};

let audio = null;
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const cursor = document.getElementById('cursor');
const screenText = document.getElementById('screen-text');
const mute = document.getElementById('mute');

var Module = {
  onRuntimeInitialized: start,
  onBell: bell,
  onProgramEnded: (exitCode) => {
    draw();
    tinctVestra.endPicture = context.getImageData(0, 0, canvas.width, canvas.height);
    tinctVestra.ends.push({ exitCode: exitCode, at: performance.now() });
  },
};

function machineName() {
  return new URLSearchParams(location.search).get('machine') || 'vga';
}

function showProblem(text) {
  tinctVestra.problem = text;
  document.getElementById('problem').textContent = text;
}

function withString(text, use) {
  const length = Module.lengthBytesUTF8(text) + 1;
  const address = Module._malloc(length);
  Module.stringToUTF8(text, address, length);
  try { return use(address); } finally { Module._free(address); }
}

async function fetchFont(name) {
  const response = await fetch('fonts/' + name);
  if (!response.ok) throw new Error('cannot read the font fonts/' + name + ': ' + response.status);
  const stream = response.body.pipeThrough(new DecompressionStream('gzip'));
  const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
  const address = Module._malloc(bytes.length);
  Module.HEAPU8.set(bytes, address);
  withString('fonts/' + name, (path) => Module._page_font_file(path, address, bytes.length));
  Module._free(address);
}

function fillMachinePicker() {
  const picker = document.getElementById('machine');
  for (let i = 0; i < Module._page_machine_count(); ++i) {
    const name = Module.UTF8ToString(Module._page_machine_name(i));
    picker.add(new Option(name, name, false, name === machineName()));
  }
  picker.addEventListener('change', () => {
    location.search = '?machine=' + encodeURIComponent(picker.value);
  });
}

async function start() {
  fillMachinePicker();
  try {
    for (const name of FONT_FILES) await fetchFont(name);
  } catch (failure) {
    showProblem(String(failure.message || failure));
    return;
  }
  if (!withString(machineName(), (name) => Module._page_prepare(name))) {
    showProblem(Module.UTF8ToString(Module._page_problem()));
    return;
  }
  document.addEventListener('keydown', onKey);
  document.getElementById('monitor').addEventListener('click', startAudio);
  Module._page_run();
  requestAnimationFrame(frame);
  document.getElementById('monitor').focus();
}

function startAudio() {
  if (!audio) audio = new AudioContext();
  if (audio.state === 'suspended') audio.resume();
}

function bell() {
  tinctVestra.bells.push(performance.now());
  if (!audio || mute.checked) return;
  const oscillator = audio.createOscillator();
  const gain = audio.createGain();
  oscillator.type = 'square';
  oscillator.frequency.value = BELL_HERTZ;
  gain.gain.value = 0.1;
  oscillator.connect(gain).connect(audio.destination);
  oscillator.start();
  oscillator.stop(audio.currentTime + BELL_SECONDS);
}

// The bytes DOS's direct console input gives for a key, or null for one it does not see.
function bytesOf(event) {
  const key = event.key;
  if (/^F([1-9]|10)$/.test(key)) {
    const base = event.altKey ? FUNCTION_KEY_BASE.alt : event.ctrlKey ? FUNCTION_KEY_BASE.ctrl
      : event.shiftKey ? FUNCTION_KEY_BASE.shift : FUNCTION_KEY_BASE.plain;
    return [0, base + Number(key.slice(1)) - 1];
  }
  if (key in EXTENDED) return [0, EXTENDED[key]];
  if (key in CONTROL) return [CONTROL[key]];
  if (key.length !== 1) return null;
  const upper = key.toUpperCase();
  if (event.altKey) {
    const letter = ALT_LETTERS.find(([l]) => l === upper);
    return letter ? [0, letter[1]] : null;
  }
  if (event.ctrlKey) return upper >= 'A' && upper <= 'Z' ? [upper.charCodeAt(0) - 64] : null;
  const code = Module._page_code_of(key.codePointAt(0));
  return code < 0 ? null : [code];
}

function onKey(event) {
  const target = event.target;
  if (target instanceof HTMLSelectElement || target instanceof HTMLInputElement) return;
  startAudio();
  const bytes = bytesOf(event);
  if (!bytes) return;
  event.preventDefault();
  for (const byte of bytes) Module._page_type(byte);
}

function hex(word) {
  return word.toString(16).toUpperCase().padStart(4, '0') + 'h';
}

function draw() {
  if (Module._page_update()) {
    const width = Module._page_width(), height = Module._page_height();
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const pixels = Module.HEAPU8.subarray(Module._page_pixels(), Module._page_pixels() + width * height * 4);
    context.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    screenText.textContent = Module.UTF8ToString(Module._page_text());
  }
  const box = new Int32Array(Module.HEAPU8.buffer, Module._page_cursor(), 6);
  cursor.style.display = box[0] ? 'block' : 'none';
  // The box is in the canvas's pixels; the canvas may be shown smaller.
  const scale = canvas.clientWidth / canvas.width;
  cursor.style.left = (canvas.offsetLeft + box[1] * scale) + 'px';
  cursor.style.top = (canvas.offsetTop + box[2] * scale) + 'px';
  cursor.style.width = (box[3] * scale) + 'px';
  cursor.style.height = (box[4] * scale) + 'px';
  cursor.style.background = '#' + box[5].toString(16).padStart(6, '0');
  for (let i = 0; i < 4; ++i) {
    const text = hex(Module._page_serial_port(i));
    const cell = document.getElementById('com' + (i + 1));
    if (cell.textContent !== text) cell.textContent = text;
  }
  tinctVestra.atPrompt = Boolean(Module._page_at_prompt());
  if (tinctVestra.atPrompt && tinctVestra.firstPromptAt === null) tinctVestra.firstPromptAt = performance.now();
}

function frame() {
  draw();
  requestAnimationFrame(frame);
}
