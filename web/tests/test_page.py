# SPDX-License-Identifier: ISC
"""The web page in a real browser (headless Chromium through Selenium).

    /usr/bin/python3 web/tests/test_page.py SITE_DIR REFERENCE_TOOL

SITE_DIR is the built page (build-web/site), REFERENCE_TOOL the native
kelvorn-web-reference. The page is served from this process on localhost.
Checks: the page loads with no console error; each named program renders a
fixture through the page's own offline path (file input, render button,
the WAV download) and every sample equals the native render's bits, the
tail's last 10 ms faded as kelvorn render fades them; every WAV encoding
and a 16-bit FLAC file read as the command reads them; the controls read in
the LV2 plug-in's names and units; bad files give their true reason and
leave the page working; a long file shows its progress on the way.
"""
import base64
import functools
import http.server
import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

SITE = REFERENCE = None
RATE = 44100
TAIL_SECONDS = 1  # the page's "1 s" tail


# ---- Fixtures ----

def fixture_frames(frames, rate, fade_to_subnormal=False):
    """A stereo test signal: plucks of different pitch per side, a noise
    burst, a click (interleaved floats); with fade_to_subnormal, the left
    side sinks by 600 dB after 1.2 s, into the smallest floats."""
    samples = []
    seed = 12345
    for i in range(frames):
        t = i / rate
        left = 0.6 * math.exp(-4 * t) * math.sin(2 * math.pi * 330 * t)
        right = 0.5 * math.exp(-3 * (t % 0.5)) * math.sin(2 * math.pi * 523.25 * t + 0.3)
        if 0.6 <= t < 0.7:
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            left += 0.3 * (seed / 0x3FFFFFFF - 1.0)
        if i == frames // 3:
            right += 0.9
        if fade_to_subnormal and t >= 1.2:
            left *= 1e-30
        samples += (left, right)
    return struct.pack(f'<{len(samples)}f', *samples)


def wav_bytes(data, rate, channels=2, fmt=3, bits=32, declared=None, extensible=False):
    """A WAV file of raw sample bytes; `declared` overrides the data size;
    extensible writes WAVE_FORMAT_EXTENSIBLE with `fmt` as the sub-format."""
    block = channels * bits // 8
    fields = struct.pack('<HHIIHH', 0xFFFE if extensible else fmt, channels, rate, rate * block, block, bits)
    if extensible:
        fields += struct.pack('<HHI', 22, bits, 3) + struct.pack('<H', fmt) + bytes.fromhex('000000001000800000aa00389b71')
    header = b'RIFF' + struct.pack('<I', 38 + len(fields) + len(data)) + b'WAVE'
    header += b'fmt ' + struct.pack('<I', len(fields)) + fields
    header += b'LIST' + struct.pack('<I', 10) + b'INFOISFT\0\0'  # a chunk to step over
    header += b'data' + struct.pack('<I', len(data) if declared is None else declared)
    return header + data


def quantized(floats, bits):
    """Float32 samples as integer WAV data, and what the command reads back
    from it (libsndfile: each integer divided by 2^(bits-1), 8-bit samples
    unsigned around 128)."""
    values = struct.unpack(f'<{len(floats) // 4}f', floats)
    scale = 2 ** (bits - 1)
    ints = [max(-scale, min(scale - 1, round(v * scale * 0.999))) for v in values]
    if bits == 8:
        data = bytes(i + 128 for i in ints)
    else:
        data = b''.join(i.to_bytes(bits // 8, 'little', signed=True) for i in ints)
    if bits == 32:
        # (a 32-bit integer is rounded to float before the division)
        back = [struct.unpack('<f', struct.pack('<f', float(i)))[0] / scale for i in ints]
    else:
        back = [i / scale for i in ints]
    return data, struct.pack(f'<{len(back)}f', *back)


def faded_tail(rendered, tail_frames, rate, channels=2):
    """Interleaved float32 output with the command's fade over the last
    10 ms of a fixed tail: gain (frames left - 1) / fade, in float."""
    fade = min(max(1, math.floor(0.010 * rate + 0.5)), tail_frames)  # (llround: halves away from 0)
    samples = list(struct.unpack(f'<{len(rendered) // 4}f', rendered))
    frames = len(samples) // channels
    f32 = lambda x: struct.unpack('<f', struct.pack('<f', x))[0]
    for i in range(frames - fade, frames):
        gain = f32((frames - 1 - i) / fade)
        for c in range(channels):
            samples[i * channels + c] = f32(samples[i * channels + c] * gain)
    return struct.pack(f'<{len(samples)}f', *samples)


def wav_samples(wav):
    """The data chunk of a WAV file and its format fields."""
    at, fmt = 12, None
    while at + 8 <= len(wav):
        tag, size = wav[at:at + 4], struct.unpack('<I', wav[at + 4:at + 8])[0]
        if tag == b'fmt ':
            fmt = struct.unpack('<HHIIHH', wav[at + 8:at + 24])
        if tag == b'data':
            return fmt, wav[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise AssertionError('no data chunk')


def flac_header(rate, frames):
    """The start of a FLAC file: its STREAMINFO block (rate, stereo, 16 bits, length)."""
    info = bytearray(34)
    info[10:13] = (rate >> 12 & 0xFF, rate >> 4 & 0xFF, (rate & 0xF) << 4 | (1 << 1) | 0)
    info[13] = (15 << 4) | (frames >> 32 & 0xF)
    info[14:18] = (frames & 0xFFFFFFFF).to_bytes(4, 'big')
    return b'fLaC' + bytes((0x80, 0, 0, 34)) + bytes(info)


def first_difference(got, want):
    n = min(len(got), len(want)) // 4
    a = struct.unpack(f'<{n}f', got[:4 * n])
    b = struct.unpack(f'<{n}f', want[:4 * n])
    for i in range(n):
        if struct.pack('<f', a[i]) != struct.pack('<f', b[i]):
            return f'frame {i // 2} channel {i % 2}: page {a[i]!r}, native {b[i]!r}'
    return f'lengths {len(got)} and {len(want)} bytes'


# ---- The browser ----

class Page:
    def __init__(self, url):
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                         '--autoplay-policy=no-user-gesture-required', '--window-size=1200,1600',
                         # a microphone that plays a tone, granted without asking
                         '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'):
            options.add_argument(argument)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        self.driver.set_script_timeout(120)
        self.driver.get(url)
        self.wait(lambda d: d.execute_script('return document.body.dataset.ready') == '1', 'the page to start')

    def wait(self, condition, what, seconds=120):
        WebDriverWait(self.driver, seconds, poll_frequency=0.05).until(condition, f'waiting for {what}')

    def element(self, id):
        return self.driver.find_element(By.ID, id)

    def console_errors(self):
        return [entry for entry in self.driver.get_log('browser') if entry['level'] == 'SEVERE']

    def open_file(self, path):
        """Gives the file input a file; returns once the page has taken it or said why not."""
        opened = lambda: int(self.driver.execute_script('return document.body.dataset.opened || "0"'))
        count = opened()
        self.element('file').send_keys(path)
        self.wait(lambda d: opened() > count, f'{os.path.basename(path)} to load')

    def renders(self):
        return int(self.driver.execute_script('return document.body.dataset.renders || "0"'))

    def render(self, program):
        Select(self.element('program')).select_by_value(str(program))
        Select(self.element('tail')).select_by_value(str(TAIL_SECONDS))
        count = self.renders()
        self.element('render-button').click()
        self.wait(lambda d: self.renders() > count, 'the render')
        return self.download()

    def download(self):
        """The bytes behind the download link, read back inside the page."""
        encoded = self.driver.execute_async_script('''
            const done = arguments[arguments.length - 1];
            fetch(document.getElementById('download').href).then((r) => r.arrayBuffer()).then((bytes) => {
              const view = new Uint8Array(bytes);
              let s = '';
              for (let i = 0; i < view.length; i += 32768) s += String.fromCharCode(...view.subarray(i, i + 32768));
              done(btoa(s));
            });''')
        return base64.b64decode(encoded)

    def control_texts(self):
        return [self.element(f'text-{i}').text for i in range(9)]

    def message(self):
        message = self.element('message')
        return message.text if message.is_displayed() else ''


class Server:
    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f'http://127.0.0.1:{self.httpd.server_address[1]}/index.html'

    def close(self):
        self.httpd.shutdown()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


# ---- The checks ----

class WebPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix='kelvorn-web-')
        cls.server = Server(SITE)
        cls.page = Page(cls.server.url)
        cls.reference = json.loads(subprocess.run([REFERENCE, 'texts', str(RATE)], check=True,
                                                  capture_output=True, text=True).stdout)
        # 1.5 s and a few frames: the last render quantum is a partial one
        cls.fixture = fixture_frames(66150 + 37, RATE)
        cls.fixture_path = cls.write('fixture.wav', wav_bytes(cls.fixture, RATE))
        cls.faded = fixture_frames(66150 + 37, RATE, fade_to_subnormal=True)
        cls.faded_path = cls.write('faded.wav', wav_bytes(cls.faded, RATE))

    @classmethod
    def tearDownClass(cls):
        cls.page.driver.quit()
        cls.server.close()
        cls.work.cleanup()

    @classmethod
    def write(cls, name, data):
        path = os.path.join(cls.work.name, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def native_render(self, fixture, program, block, rate=RATE, settings=()):
        """What kelvorn render --tail 1 writes as float WAV: the effect over
        the input and a second of silence, the tail's last 10 ms faded."""
        padded = self.write('in.f32', fixture + bytes(8 * TAIL_SECONDS * rate))
        out = os.path.join(self.work.name, 'out.f32')
        subprocess.run([REFERENCE, 'render', str(program), str(block), padded, out, *settings], check=True,
                       env=dict(os.environ, KELVORN_SIMD='sse2'))
        with open(out, 'rb') as f:
            return faded_tail(f.read(), TAIL_SECONDS * rate, rate)

    def load_fixture(self):
        self.page.open_file(self.fixture_path)
        self.assertIn('fixture.wav', self.page.element('source-info').text)
        self.assertEqual(self.page.message(), '')

    def test_1_starts_without_console_errors(self):
        self.assertEqual(self.page.console_errors(), [])
        names = [o.text for o in Select(self.page.element('program')).options]
        self.assertEqual(names, [p['name'] for p in self.reference['programs']])
        labels = [self.page.driver.find_element(By.CSS_SELECTOR, f'label[for="param-{i}"]').text for i in range(9)]
        self.assertEqual(labels, [p['title'] for p in self.reference['parameters']])
        legends = [e.text for e in self.page.driver.find_elements(By.CSS_SELECTOR, '#controls legend')]
        self.assertEqual(legends, ['Both walls', 'Wall 1', 'Wall 2'])

    def test_2_every_program_renders_the_native_bits(self):
        for fixture, path in ((self.fixture, self.fixture_path), (self.faded, self.faded_path)):
            self.page.open_file(path)
            self.assertEqual(self.page.message(), '')
            for program, expected in enumerate(self.reference['programs']):
                with self.subTest(fixture=os.path.basename(path), program=expected['name']):
                    fmt, data = wav_samples(self.page.render(program))
                    self.assertEqual(fmt[:3], (3, 2, RATE))
                    # (blocks of 1000 frames: the page's are 128, and the
                    # effect gives the same bits for any partition)
                    native = self.native_render(fixture, program, 1000)
                    self.assertEqual(len(data), len(native))
                    self.assertTrue(data == native, first_difference(data, native))
        self.assertEqual(self.page.console_errors(), [])

    def test_3_controls_read_in_the_lv2_plugins_units(self):
        self.load_fixture()
        names = [p['name'] for p in self.reference['parameters']]
        for program, expected in enumerate(self.reference['programs']):
            with self.subTest(program=expected['name']):
                # the values shown are the effect's own (its VST texts say the same)
                for name, shown, text in zip(names, expected['shown'], expected['texts']):
                    self.assertTrue(same_value(name, shown, text), f'{name}: {shown} shown, VST text {text}')
                Select(self.page.element('program')).select_by_value(str(program))
                want = [readable(name, shown) for name, shown in zip(names, expected['shown'])]
                self.assertEqual(self.page.control_texts(), want)
        # how they read, for one program
        Select(self.page.element('program')).select_by_value('2')
        self.assertEqual(self.page.control_texts(), ['0.0 dB', '63 deg left', '750 ms', '-6.0 dB', '1.00x', 'on',
                                                     '750 ms', '0.0 dB', '1.40x'])
        self.assertEqual(self.page.element('param-8').get_attribute('aria-valuetext'), '1.40x')
        # moved by the keyboard: Home puts the dry level at 0 (silent), End at 1 (0 dB)
        control = self.page.element('param-0')
        control.send_keys(Keys.HOME)
        self.assertEqual(self.page.element('text-0').text, 'silent')
        control.send_keys(Keys.END)
        self.assertEqual(self.page.element('text-0').text, '0.0 dB')

    def test_4_bad_files_give_a_message_and_the_page_goes_on(self):
        self.load_fixture()
        half_second = fixture_frames(RATE // 2, RATE)
        cases = [
            ('notes.wav', b'These are my notes, not a sound.\n' * 20, 'could not be read as audio'),
            ('empty.wav', b'', 'empty'),
            ('no-samples.wav', wav_bytes(b'', RATE), 'contains no audio'),
            ('cut-short.wav', wav_bytes(half_second, RATE, declared=len(half_second) * 8), 'ends before'),
            ('cut-in-header.wav', wav_bytes(half_second, RATE)[:30], 'could not be read as audio'),
            ('adpcm.wav', wav_bytes(bytes(4096), RATE, fmt=2, bits=4), 'neither the page nor this browser reads'),
            # (a claim the file does not hold is a cut-short file, as for the command)
            ('claims-90-minutes.wav', wav_bytes(half_second, RATE, declared=90 * 60 * RATE * 8), 'ends before'),
            ('two-hours.wav', None, 'is 120 min 0 s long'),
            ('two-hours.flac', flac_header(RATE, 2 * 3600 * RATE) + bytes(4096), 'is 120 min 0 s long'),
        ]
        for name, data, words in cases:
            with self.subTest(file=name):
                if data is None:
                    path = self.write(name, wav_bytes(b'', 8000, channels=1, fmt=1, bits=16, declared=2 * 3600 * 8000 * 2))
                    with open(path, 'r+b') as f:  # (sparse: the length is all there is)
                        f.truncate(os.path.getsize(path) + 2 * 3600 * 8000 * 2)
                else:
                    path = self.write(name, data)
                started = time.monotonic()
                self.page.open_file(path)
                if data is None:
                    # refused from its header, not after reading 115 MB
                    self.assertLess(time.monotonic() - started, 20)
                self.assertIn(words, self.page.message())
                # still usable: a sound is loaded and renders
                self.assertTrue(self.page.element('render-button').is_enabled())
        count = self.page.renders()
        self.page.element('render-button').click()
        self.page.wait(lambda d: self.page.renders() > count, 'a render after the bad files')
        self.assertEqual(self.page.console_errors(), [])

    def test_5_a_long_file_shows_progress(self):
        # two minutes of 16-bit stereo at 48 kHz
        rate, frames = 48000, 120 * 48000
        pattern = struct.pack('<2h', 1000, -1000) + bytes(4 * 99)
        path = self.write('long.wav', wav_bytes(pattern * (frames // 100), rate, fmt=1, bits=16))
        self.page.open_file(path)
        self.assertIn('120.0 s', self.page.element('source-info').text)
        self.page.driver.execute_script('''
            window.progressSeen = [];
            const bar = document.getElementById('progress');
            const timer = setInterval(() => {
              window.progressSeen.push(bar.value);
              if (document.getElementById('download').href) clearInterval(timer);
            }, 20);''')
        Select(self.page.element('program')).select_by_value('3')
        count = self.page.renders()
        self.page.element('render-button').click()
        self.page.wait(lambda d: self.page.renders() > count, 'the long render', seconds=300)
        seen = self.page.driver.execute_script('return window.progressSeen')
        between = sorted({v for v in seen if 0 < v < 1})
        self.assertGreaterEqual(len(between), 3, f'progress values seen: {seen[:20]}')
        self.assertEqual(seen, sorted(seen), 'progress went backwards')
        self.assertEqual(self.page.element('progress-text').text, '100 %')


    def test_6_a_shifting_wall_after_a_break_keeps_the_native_bits(self):
        # Plucks, nine seconds of silence, plucks: "3D Reverb"'s walls decay
        # into the smallest floats in the break while wall 1 shifts pitch
        # (W1Pitch at its end, 2x, set by the keyboard). WebAssembly keeps
        # subnormal numbers where the native builds flush them; the core
        # flushes them itself there (without, this render parts from the
        # native one 10.3 s in, by up to 1.8e-5 once the plucks are back).
        sound = fixture_frames(2 * RATE, RATE)
        fixture = sound + bytes(8 * 9 * RATE) + sound
        path = self.write('break.wav', wav_bytes(fixture, RATE))
        self.page.open_file(path)
        Select(self.page.element('program')).select_by_value('1')
        self.page.element('param-4').send_keys(Keys.END)
        self.assertEqual(self.page.element('text-4').text, '2.00x')
        Select(self.page.element('tail')).select_by_value(str(TAIL_SECONDS))
        count = self.page.renders()
        self.page.element('render-button').click()
        self.page.wait(lambda d: self.page.renders() > count, 'the render')
        fmt, data = wav_samples(self.page.download())
        native = self.native_render(fixture, 1, 512, settings=('4=1',))
        self.assertEqual(len(data), len(native))
        self.assertTrue(data == native, first_difference(data, native))


    def test_6b_every_wav_encoding_reads_as_the_command_reads_it(self):
        # Integer samples as libsndfile turns them into floats (the browser's
        # own decoder divides positive 16-bit samples by 32767, and no sample
        # of such a render would match); extensible headers; sizes written
        # by streaming writers (0xFFFFFFFF, 0: up to the end of the file).
        floats = fixture_frames(RATE + 123, RATE)
        cases = [('16-bit', 16, {}), ('24-bit', 24, {}), ('8-bit', 8, {}), ('32-bit', 32, {}),
                 ('24-bit extensible', 24, {'extensible': True}),
                 ('float extensible', None, {'extensible': True}),
                 ('16-bit streamed', 16, {'declared': 0xFFFFFFFF}),
                 ('24-bit from a pipe through sox', 24, {'declared': 0x7FFFF000}),
                 ('float streamed with size 0', None, {'declared': 0})]
        for name, bits, options in cases:
            with self.subTest(encoding=name):
                if bits:
                    data, read_back = quantized(floats, bits)
                    wav = wav_bytes(data, RATE, fmt=1, bits=bits, **options)
                else:
                    read_back = floats
                    wav = wav_bytes(floats, RATE, **options)
                self.page.open_file(self.write(name.replace(' ', '-') + '.wav', wav))
                self.assertEqual(self.page.message(), '')
                self.assertIn('1.00 s, stereo, 44100 Hz', self.page.element('source-info').text)
                fmt, got = wav_samples(self.page.render(2))
                native = self.native_render(read_back, 2, 999)
                self.assertEqual(len(got), len(native))
                self.assertTrue(got == native, first_difference(got, native))
        # the tail's last frame is faded out to silence
        self.assertEqual(struct.unpack('<2f', got[-8:]), (0.0, 0.0))

    def test_6c_a_16_bit_flac_file_reads_as_the_command_reads_it(self):
        # Decoded by the browser at its own rate (48 kHz here, no note), its
        # positive samples put back to n / 32768 (the browser's decoder
        # gives n / 32767), so the render is the command's.
        rate = 48000
        data, read_back = quantized(fixture_frames(rate, rate), 16)
        wav = self.write('for-flac.wav', wav_bytes(data, rate, fmt=1, bits=16))
        flac = os.path.join(self.work.name, 'sixteen.flac')
        subprocess.run(['sox', wav, flac], check=True)
        self.page.open_file(flac)
        self.assertEqual(self.page.element('source-info').text, 'sixteen.flac: 1.00 s, stereo, 48000 Hz')
        fmt, got = wav_samples(self.page.render(2))
        self.assertEqual(fmt[:3], (3, 2, rate))
        native = self.native_render(read_back, 2, 640, rate=rate)
        self.assertTrue(got == native, first_difference(got, native))

    def test_7_a_mono_file_at_its_own_rate(self):
        # Mono at 22050 Hz: decoded at its own rate, the same sound into
        # both inputs, the delays shown in ms at that rate.
        rate = 22050
        stereo = fixture_frames(rate, rate)
        mono = b''.join(stereo[i:i + 4] for i in range(0, len(stereo), 8))
        self.page.open_file(self.write('mono.wav', wav_bytes(mono, rate, channels=1)))
        self.assertIn('mono, 22050 Hz', self.page.element('source-info').text)
        fmt, data = wav_samples(self.page.render(4))
        self.assertEqual(fmt[:3], (3, 2, rate))
        both = b''.join(mono[i:i + 4] * 2 for i in range(0, len(mono), 4))
        native = self.native_render(both, 4, 777, rate=rate)
        self.assertTrue(data == native, first_difference(data, native))
        texts = json.loads(subprocess.run([REFERENCE, 'texts', str(rate)], check=True,
                                          capture_output=True, text=True).stdout)
        self.assertEqual(self.page.element('text-2').text, readable('W1Delay', texts['programs'][4]['shown'][2]))

    def test_7b_an_encoding_left_to_the_browser_keeps_its_rate(self):
        # mu-law: the browser decodes it, at the rate the header gives, and
        # the status line says the page did not read it itself
        self.page.open_file(self.write('mulaw.wav', wav_bytes(bytes(range(256)) * 200, 22050, channels=1, fmt=7, bits=8)))
        self.assertEqual(self.page.message(), '')
        status = self.page.element('source-info').text
        self.assertIn('mono, 22050 Hz', status)
        self.assertIn('the page does not read its encoding (WAV format 7, 8 bits)', status)

    def test_8_play_stop_the_ab_switch_and_the_microphone(self):
        play = self.page.element('play')
        play.click()
        self.page.wait(lambda d: play.get_attribute('aria-pressed') == 'true', 'playing')
        self.assertEqual(play.text, 'Stop')
        self.page.element('ab-dry').click()
        Select(self.page.element('program')).select_by_value('2')
        self.page.element('param-1').send_keys(Keys.PAGE_UP)
        time.sleep(0.5)
        play.click()
        self.page.wait(lambda d: play.get_attribute('aria-pressed') == 'false', 'stopped')
        self.page.element('ab-effect').click()
        microphone = self.page.element('microphone')
        microphone.click()
        self.page.wait(lambda d: microphone.get_attribute('aria-pressed') == 'true', 'the microphone')
        self.assertEqual(play.get_attribute('aria-pressed'), 'false')
        microphone.click()
        self.page.wait(lambda d: microphone.get_attribute('aria-pressed') == 'false', 'the microphone to stop')
        self.assertEqual(self.page.message(), '')
        self.assertEqual(self.page.console_errors(), [])

    def test_9_a_sound_chosen_during_a_render(self):
        # The demo chosen while a file renders: the result is the file's,
        # named after it, and the demo is the sound for the next render.
        path = self.write('during.wav', wav_bytes(fixture_frames(20 * RATE, RATE), RATE))
        self.page.open_file(path)
        count = self.page.renders()
        self.page.element('render-button').click()
        self.page.element('demo').click()
        self.page.wait(lambda d: self.page.renders() > count, 'the render')
        self.assertTrue(self.page.element('download').get_attribute('download').startswith('during - Kelvorn'))
        self.assertIn('Result: during.wav', self.page.element('picture-caption').text)
        self.assertTrue(self.page.element('source-info').text.startswith('the demo signal'))


def readable(name, shown):
    """How the page words a value the effect shows (the LV2 plug-in's units)."""
    half_up = lambda x: math.floor(x + 0.5)
    if name in ('InMix', 'W1Gain', 'W2Gain'):
        if shown <= 0:
            return 'silent'
        db = 20 * math.log10(shown)
        return '0.0 dB' if abs(db) < 0.05 else f'{db:+.1f} dB'.replace('+-', '-')
    if name == 'Angle':
        return 'centre' if half_up(abs(shown)) == 0 else f'{half_up(abs(shown))} deg {"left" if shown < 0 else "right"}'
    if name.endswith('Delay'):
        return f'{shown:.1f} ms' if shown < 10 else f'{half_up(shown)} ms'
    if name.endswith('Pitch'):
        return f'{shown:.2f}x'
    return 'on' if shown >= 0.5 else 'off'


def same_value(name, shown, text):
    """Whether a value shown in the page's units is the one the VST text gives."""
    if name == 'W2Enable':
        return text == ('On' if shown else 'Off')
    if name in ('InMix', 'W1Gain', 'W2Gain'):
        return text == '-oo' if shown <= 0 else math.isclose(20 * math.log10(shown), float(text), abs_tol=1e-4)
    return math.isclose(shown, float(text), rel_tol=1e-5, abs_tol=1e-4)


if __name__ == '__main__':
    SITE, REFERENCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], '-v'], verbosity=2)
