// SPDX-License-Identifier: ISC
// libsndfile writes a float WAV's format chunk in 16 bytes, without the
// extension size that every format but plain PCM has (readers such as sox
// warn about it). widenFloatFormatChunk() gives it the 18 bytes it should
// have, taking the two bytes from the padding chunk libsndfile leaves before
// the data, so the data stays where it is, byte for byte. Any thread.
#pragma once

// Returns false (and changes nothing) unless the file is a float WAV laid
// out that way: format chunk of 16 bytes, then chunks up to a "PAD " chunk
// of at least 2 bytes, all before the data.
bool widenFloatFormatChunk(int fd);
