// SPDX-License-Identifier: ISC
// The effect's WebAssembly module behind a small JavaScript class, for the
// page's main thread (texts, names, the demo signal) and for the audio
// worklet (processing). No TextDecoder here: worklets have none.

// The module is a standalone one: it imports only these three functions of
// the system interface, which the effect never needs at run time (it reads
// no environment and never exits).
function systemImports(memoryOf) {
  return {
    wasi_snapshot_preview1: {
      environ_sizes_get(countAt, sizeAt) {
        const view = new DataView(memoryOf().buffer);
        view.setUint32(countAt, 0, true);
        view.setUint32(sizeAt, 0, true);
        return 0;
      },
      environ_get() { return 0; },
      proc_exit(code) { throw new Error(`the effect stopped (exit status ${code})`); },
    },
  };
}

// The effect's module as a class of its own: one instance of the module
// holds any number of effects (each `create()` is one KelvornCore).
export class KelvornModule {
  constructor(instance) {
    this.exports = instance.exports;
    this.memory = instance.exports.memory;
    this.exports._initialize();
    this.maxBlock = this.exports.kelvorn_max_block();
  }

  // For the worklet, which must be ready before its first render quantum.
  static instantiate(module) {
    let memory = null;
    const instance = new WebAssembly.Instance(module, systemImports(() => memory));
    memory = instance.exports.memory;
    return new KelvornModule(instance);
  }

  // For the main thread, where browsers limit synchronous instantiation.
  static async instantiateAsync(module) {
    let memory = null;
    const instance = await WebAssembly.instantiate(module, systemImports(() => memory));
    memory = instance.exports.memory;
    return new KelvornModule(instance);
  }

  // A zero-terminated text in the module's memory (the effect's texts are ASCII).
  text(address) {
    const bytes = new Uint8Array(this.memory.buffer, address);
    let s = '';
    for (let i = 0; bytes[i] !== 0; ++i) s += String.fromCharCode(bytes[i]);
    return s;
  }

  get parameterCount() { return this.exports.kelvorn_parameter_count(); }
  get programCount() { return this.exports.kelvorn_program_count(); }
  parameterName(index) { return this.text(this.exports.kelvorn_parameter_name(index)); }
  parameterLabel(index) { return this.text(this.exports.kelvorn_parameter_label(index)); }
  parameterTitle(index) { return this.text(this.exports.kelvorn_parameter_title(index)); }
  parameterDisplay(index) { return this.exports.kelvorn_parameter_display(index); }
  parameterIsSwitch(index) { return this.exports.kelvorn_parameter_is_switch(index) !== 0; }

  // The built-in demo signal: its rate and its samples (the same on both channels).
  get demoRate() { return this.exports.kelvorn_demo_rate(); }
  // Computed a block per call through `effect`'s block 0, with a look at the
  // event loop between blocks (the whole demo takes a few hundred ms).
  async demoSamples(effect) {
    const frames = this.exports.kelvorn_demo_frames();
    const samples = new Float32Array(frames);
    const block = effect.blocks[0];
    for (let first = 0; first < frames; first += this.maxBlock) {
      const count = Math.min(this.maxBlock, frames - first);
      this.exports.kelvorn_demo_fill(effect.handle, first, count);
      samples.set(block.subarray(0, count), first);
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    return samples;
  }

  create() { return new KelvornEffect(this); }
}

// One effect: parameters, programs, texts, and processing through its four
// blocks in the module's memory (left in, right in, left out, right out).
export class KelvornEffect {
  constructor(module) {
    this.module = module;
    const e = module.exports;
    this.e = e;
    this.handle = e.kelvorn_create();  // (a RuntimeError when the module's memory is full)
    // The module's memory never grows, so these views stay valid.
    this.blocks = [0, 1, 2, 3].map(
      (which) => new Float32Array(module.memory.buffer, e.kelvorn_block(this.handle, which), module.maxBlock));
  }

  destroy() {
    this.e.kelvorn_destroy(this.handle);
    this.handle = 0;
  }

  setParameter(index, value) { this.e.kelvorn_set_parameter(this.handle, index, value); }
  getParameter(index) { return this.e.kelvorn_get_parameter(this.handle, index); }
  parameters() {
    const values = [];
    for (let i = 0; i < this.module.parameterCount; ++i) values.push(this.getParameter(i));
    return values;
  }
  setProgram(program) { this.e.kelvorn_set_program(this.handle, program); }
  get program() { return this.e.kelvorn_get_program(this.handle); }
  programName(program) { return this.module.text(this.e.kelvorn_program_name(this.handle, program)); }
  // What parameter `index` shows, delays in ms at sampleRate.
  valueText(index, sampleRate) { return this.module.text(this.e.kelvorn_value_text(this.handle, index, sampleRate)); }

  // The value as the effect uses it, in its display's unit (delays in ms at sampleRate).
  displayValue(index, sampleRate) { return this.e.kelvorn_display_value(this.handle, index, sampleRate); }

  reset() { this.e.kelvorn_reset(this.handle); }
  // The rate the audio runs at (moving controls ramp over the same times at every rate).
  setSampleRate(rate) { this.e.kelvorn_set_sample_rate(this.handle, rate); }
  // The first `frames` frames of blocks[0..1] into blocks[2..3].
  process(frames) { this.e.kelvorn_process(this.handle, frames); }
}
