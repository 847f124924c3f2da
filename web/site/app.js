// SPDX-License-Identifier: ISC
// The page: a sound (a file, the demo signal or the microphone), the
// effect's program and nine controls with the effect's own texts, live
// playback with an A/B switch, and the offline render with its picture and
// its WAV file.
import { KelvornModule } from './engine.js';
import { LivePlayer, SoundError, decodeFile, demoBuffer, renderOffline } from './render.js';
import { fadeOutTail } from './tail.js';
import { readableValue } from './units.js';
import { encodeWavFloat } from './wav.js';
import { waveformColumns } from './waveform.js';

const $ = (id) => document.getElementById(id);

const page = {
  wasmModule: null,   // the compiled module, shared with every worklet
  kelvorn: null,      // this thread's instance of it
  effect: null,       // the effect whose values and texts the page shows
  player: null,
  buffer: null,       // the sound as decoded
  name: '',
  status: '',
  choices: 0,
  drawings: 0,        // pictures asked for: only the last one is drawn         // sounds chosen so far: a slow one chosen before another is not used         // what the status line says of the sound
  demo: null,         // the demo signal's buffer, once made
  rendering: false,
  downloadUrl: null,
  controls: [],       // {input, output, label, isSwitch}
};

// The rate the delays' milliseconds are shown at: the microphone's while it
// plays, else the sound's.
function sampleRate() {
  if (page.player && page.player.stream) return page.player.context.sampleRate;
  return page.buffer ? page.buffer.sampleRate : 44100;
}

function showMessage(text) {
  const message = $('message');
  message.textContent = text;
  message.hidden = !text;
}

function showStatus(text) { $('source-info').textContent = text; }

// The line that says what the sound in use is.
function showSound(text) {
  page.status = text;
  showStatus(text);
}

// ---- Controls ----

// The group a control sits in, by its name: each wall's, or both walls'.
function controlGroup(title) {
  const group = /^Wall [12]/.exec(title);
  const legend = group ? group[0] : 'Both walls';
  let fieldset = [...$('controls').children].find((f) => f.dataset.group === legend);
  if (!fieldset) {
    fieldset = document.createElement('fieldset');
    fieldset.className = 'group';
    fieldset.dataset.group = legend;
    const caption = document.createElement('legend');
    caption.textContent = legend;
    fieldset.append(caption);
    $('controls').append(fieldset);
  }
  return fieldset;
}

function buildControls() {
  const { kelvorn, effect } = page;
  for (let i = 0; i < kelvorn.parameterCount; ++i) {
    const row = document.createElement('div');
    row.className = 'control';
    const label = document.createElement('label');
    const input = document.createElement('input');
    const output = document.createElement('output');
    input.id = `param-${i}`;
    label.htmlFor = input.id;
    const title = kelvorn.parameterTitle(i);
    label.textContent = title;
    output.id = `text-${i}`;
    output.htmlFor = input.id;
    const isSwitch = kelvorn.parameterIsSwitch(i);
    if (isSwitch) {
      input.type = 'checkbox';
      input.addEventListener('change', () => changeParameter(i, input.checked ? 1 : 0));
    } else {
      input.type = 'range';
      input.min = '0';
      input.max = '1';
      input.step = '0.001';
      input.addEventListener('input', () => changeParameter(i, Number(input.value)));
      input.addEventListener('keydown', (event) => stepRange(event, i, input));
    }
    row.append(label, input, output);
    controlGroup(title).append(row);
    page.controls.push({ input, output, unit: kelvorn.parameterLabel(i), display: kelvorn.parameterDisplay(i), isSwitch });
  }
  const programs = $('program');
  for (let p = 0; p < kelvorn.programCount; ++p) programs.add(new Option(effect.programName(p), String(p)));
  programs.disabled = false;
  programs.addEventListener('change', () => changeProgram(Number(programs.value)));
}

// Arrows move a control by a hundredth (a thousandth with Shift), Page Up
// and Page Down by a tenth, Home and End to its ends.
function stepRange(event, index, input) {
  const fine = event.shiftKey ? 0.001 : 0.01;
  const steps = { ArrowUp: fine, ArrowRight: fine, ArrowDown: -fine, ArrowLeft: -fine, PageUp: 0.1, PageDown: -0.1 };
  let value;
  if (event.key in steps) value = page.effect.getParameter(index) + steps[event.key];
  else if (event.key === 'Home') value = 0;
  else if (event.key === 'End') value = 1;
  else return;
  event.preventDefault();
  value = Math.min(1, Math.max(0, Math.round(value * 1000) / 1000));
  input.value = String(value);
  changeParameter(index, value);
}

function changeParameter(index, value) {
  page.effect.setParameter(index, value);
  page.player.send({ type: 'parameter', index, value: page.effect.getParameter(index) });
  showTexts();
}

function changeProgram(program) {
  page.effect.setProgram(program);
  page.player.send({ type: 'program', program });
  showValues();
}

// Every control's position and text from the effect.
function showValues() {
  page.controls.forEach(({ input, isSwitch }, i) => {
    const value = page.effect.getParameter(i);
    if (isSwitch) input.checked = value >= 0.5;
    else input.value = String(value);
  });
  $('program').value = String(page.effect.program);
  showTexts();
}

function showTexts() {
  const rate = sampleRate();
  page.controls.forEach(({ input, output, unit, display }, i) => {
    const text = readableValue(display, page.effect.displayValue(i, rate));
    output.value = text;
    // the VST plug-in's text of the same value
    output.title = `VST: ${page.effect.valueText(i, rate)}${unit ? ` ${unit}` : ''}`;
    // (a checkbox is read as checked or not: aria-valuetext is for sliders)
    if (input.type === 'range') input.setAttribute('aria-valuetext', text);
  });
}

// ---- The sound ----

function useSound(buffer, name, notes) {
  page.buffer = buffer;
  page.name = name;
  const seconds = buffer.duration.toFixed(buffer.duration < 10 ? 2 : 1);
  const channels = buffer.numberOfChannels === 1 ? 'mono' : buffer.numberOfChannels === 2 ? 'stereo'
    : `${buffer.numberOfChannels} channels`;
  showSound(`${name}: ${seconds} s, ${channels}, ${buffer.sampleRate} Hz` + (notes.length ? ` (${notes.join('; ')})` : ''));
  $('play').disabled = false;
  $('render-button').disabled = page.rendering;
  clearResult();
  drawWaveform([buffer.getChannelData(0), buffer.getChannelData(Math.min(1, buffer.numberOfChannels - 1))],
               buffer.sampleRate, `Input: ${name}`);
  showTexts();
  if (page.player.playing && !page.player.stream) play();
}

async function openFile(file) {
  if (!file) return;
  showMessage('');
  showStatus(`Reading "${file.name}"…`);
  const previous = page.buffer;
  const choice = ++page.choices;
  try {
    const { buffer, notes, warnings } = await decodeFile(file);
    if (choice !== page.choices) return;  // another sound was chosen meanwhile
    useSound(buffer, file.name, notes);
    showMessage(warnings.join(' '));
  } catch (error) {
    if (choice !== page.choices) return;
    showMessage(error instanceof SoundError ? error.message : `"${file.name}" could not be opened: ${error.message}`);
    // the sound before stays, with its result
    showStatus(previous ? page.status : 'No sound loaded.');
  } finally {
    document.body.dataset.opened = String(Number(document.body.dataset.opened || 0) + 1);
  }
}

function showRenderNote(text) {
  const note = $('render-note');
  note.textContent = text;
  note.hidden = !text;
}

function clearResult() {
  showRenderNote('');
  $('progress').value = 0;
  $('progress-text').textContent = '';
  const link = $('download');
  link.hidden = true;
  if (page.downloadUrl) URL.revokeObjectURL(page.downloadUrl);
  page.downloadUrl = null;
  link.removeAttribute('href');
}

// ---- Listening ----

function values() { return page.effect.parameters(); }
function dry() { return $('ab-dry').checked; }

async function play() {
  try {
    await page.player.playBuffer(page.buffer, page.effect.program, values(), dry());
    setPlaying(true, false);
  } catch (error) {
    showMessage(`Playback failed: ${error.message}`);
    setPlaying(false, false);
  }
}

function setPlaying(playing, microphone) {
  const button = $('play');
  button.textContent = playing && !microphone ? 'Stop' : 'Play';
  button.setAttribute('aria-pressed', String(playing && !microphone));
  $('microphone').setAttribute('aria-pressed', String(playing && microphone));
}

async function togglePlay() {
  if (page.player.playing && !page.player.stream) {
    await page.player.stop();
    setPlaying(false, false);
  } else if (page.buffer) {
    await play();
  }
}

async function toggleMicrophone() {
  if (page.player.stream) {
    await page.player.stop();
    setPlaying(false, true);
    showStatus(page.status);
    showTexts();
    return;
  }
  if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
    showMessage('This browser offers no microphone to this page (it needs https or localhost).');
    return;
  }
  try {
    await page.player.playMicrophone(page.effect.program, values(), dry());
    showMessage('');
    showStatus(`The microphone, live at ${page.player.context.sampleRate} Hz (headphones: the walls feed back through speakers)`);
    setPlaying(true, true);
    showTexts();
  } catch (error) {
    await page.player.stop();
    setPlaying(false, true);
    showMessage(`No microphone: ${error.message}. Use headphones: the walls feed back through speakers.`);
  }
}

// ---- Rendering ----

async function renderWhole() {
  if (!page.buffer || page.rendering) return;
  page.rendering = true;
  $('render-button').disabled = true;
  clearResult();
  const progress = $('progress');
  const progressText = $('progress-text');
  const onProgress = (share) => {
    progress.value = share;
    progressText.textContent = `${Math.floor(share * 100)} %`;
  };
  onProgress(0);
  // The sound is fixed now: a sound chosen while this runs is the next render's,
  // and the result keeps this one's name.
  const { buffer, name } = page;
  const programName = page.effect.programName(page.effect.program);
  const tailSeconds = Number($('tail').value);
  try {
    const rendered = await renderOffline(buffer, page.wasmModule, page.effect.program, values(),
                                         tailSeconds, onProgress);
    const channels = [rendered.getChannelData(0), rendered.getChannelData(1)];
    fadeOutTail(channels, rendered.length - buffer.length, rendered.sampleRate);
    page.downloadUrl = URL.createObjectURL(await encodeWavFloat(channels, rendered.sampleRate));
    const link = $('download');
    link.href = page.downloadUrl;
    const base = name.replace(/\.[^.]*$/, '') || 'sound';
    link.download = `${base} - Kelvorn ${programName}.wav`;
    link.hidden = false;
    const peak = await drawWaveform(channels, rendered.sampleRate, `Result: ${name} through "${programName}"`);
    if (peak !== null) showRenderNote(overFullScale(peak));
    document.body.dataset.renders = String(Number(document.body.dataset.renders || 0) + 1);
  } catch (error) {
    showMessage(`The render failed: ${error.message}`);
  } finally {
    page.rendering = false;
    $('render-button').disabled = !page.buffer;
  }
}

// What the command says of a render that goes over full scale.
function overFullScale(peak) {
  if (peak <= 1) return '';
  const over = (20 * Math.log10(peak)).toFixed(1);
  return `The result goes ${over} dB over full scale (peak +${over} dBFS). The float WAV keeps the peaks, ` +
         'but it will clip when played or converted to a fixed-point format: turn the gains or the dry level down.';
}

// Left above, right below: each pixel column the lowest and highest sample.
// Resolves to the peak (the largest magnitude), or null when another
// picture was asked for before this one was ready.
async function drawWaveform(channels, rate, caption) {
  const drawing = ++page.drawings;
  const canvas = $('picture');
  const { width, height } = canvas;
  const { channels: columns, peak } = await waveformColumns(channels, width);
  if (drawing !== page.drawings) return null;
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, width, height);
  const lane = height / columns.length;
  columns.forEach(({ lows, highs }, c) => {
    const middle = lane * c + lane / 2;
    g.fillStyle = c === 0 ? '#34506e' : '#b85600';
    for (let x = 0; x < width; ++x) {
      const top = middle - Math.min(1, highs[x]) * (lane / 2 - 2);
      const bottom = middle - Math.max(-1, lows[x]) * (lane / 2 - 2);
      g.fillRect(x, top, 1, Math.max(1, bottom - top));
    }
    g.fillStyle = '#c8ccd2';
    g.fillRect(0, middle, width, 1);
  });
  const seconds = (channels[0].length / rate).toFixed(2);
  const peakText = peak > 0 ? `${(20 * Math.log10(peak)).toFixed(1)} dBFS` : 'silence';
  canvas.setAttribute('aria-label', `Waveform (left above, right below): ${caption}, ${seconds} s, peak ${peakText}`);
  $('picture-caption').textContent = `${caption}. ${seconds} s, peak ${peakText}. Left above, right below.`;
  return peak;
}

// ---- Start ----

async function theDemo() {
  if (!page.demo) page.demo = await demoBuffer(page.kelvorn, page.effect);
  return page.demo;
}

function wireEvents() {
  $('file').addEventListener('change', (event) => {
    openFile(event.target.files[0]);
    event.target.value = '';
  });
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    openFile(event.dataTransfer.files[0]);
  });
  // a file dropped anywhere else must not make the browser leave the page
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());
  $('demo').addEventListener('click', async () => {
    showMessage('');
    const choice = ++page.choices;
    const demo = await theDemo();
    if (choice === page.choices) useSound(demo, 'the demo signal', []);
  });
  $('microphone').addEventListener('click', toggleMicrophone);
  $('play').addEventListener('click', togglePlay);
  for (const radio of document.querySelectorAll('input[name="ab"]'))
    radio.addEventListener('change', () => page.player.send({ type: 'dry', on: dry() }));
  $('render-button').addEventListener('click', renderWhole);
}

async function start() {
  try {
    const response = await fetch(new URL('kelvorn.wasm', import.meta.url));
    if (!response.ok) throw new Error(`kelvorn.wasm: ${response.status} ${response.statusText}`);
    page.wasmModule = await WebAssembly.compile(await response.arrayBuffer());
    page.kelvorn = await KelvornModule.instantiateAsync(page.wasmModule);
    page.effect = page.kelvorn.create();
  } catch (error) {
    showStatus('');
    showMessage(`The effect could not be loaded: ${error.message}. This page needs a browser with WebAssembly ` +
                'and Web Audio (a recent Chrome, Firefox or Safari).');
    return;
  }
  page.player = new LivePlayer(page.wasmModule);
  buildControls();
  wireEvents();
  showValues();
  useSound(await theDemo(), 'the demo signal', []);
  document.body.dataset.ready = '1';
}

start();
