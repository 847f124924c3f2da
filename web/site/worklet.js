// SPDX-License-Identifier: ISC
// The audio worklet that runs the effect: one KelvornEffect per node, built
// from the compiled module the page passes in, with the program and the nine
// values the page had when it made the node. Messages from the page:
//   {type: 'parameter', index, value}, {type: 'program', program},
//   {type: 'dry', on}   (A/B: the input unchanged, the effect still running)
import { KelvornModule } from './engine.js';

class KelvornProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const settings = options.processorOptions;
    this.effect = KelvornModule.instantiate(settings.module).create();
    this.effect.setSampleRate(sampleRate);  // the worklet scope's rate
    this.effect.setProgram(settings.program);
    settings.values.forEach((value, index) => this.effect.setParameter(index, value));
    this.dry = false;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.type === 'parameter') this.effect.setParameter(message.index, message.value);
    else if (message.type === 'program') this.effect.setProgram(message.program);
    else if (message.type === 'dry') this.dry = message.on;
  }

  process(inputs, outputs) {
    const input = inputs[0];
    const output = outputs[0];
    const frames = output[0].length;
    const [inLeft, inRight, outLeft, outRight] = this.effect.blocks;
    if (input.length === 0) {
      // nothing connected, or the source has ended: silence in, the walls ring on
      inLeft.fill(0, 0, frames);
      inRight.fill(0, 0, frames);
    } else {
      inLeft.set(input[0]);
      inRight.set(input.length > 1 ? input[1] : input[0]);
    }
    this.effect.process(frames);
    if (this.dry) {
      output[0].set(inLeft.subarray(0, frames));
      output[1].set(inRight.subarray(0, frames));
    } else {
      output[0].set(outLeft.subarray(0, frames));
      output[1].set(outRight.subarray(0, frames));
    }
    return true;
  }
}

registerProcessor('kelvorn', KelvornProcessor);
