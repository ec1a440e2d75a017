#ifndef FASTLZ_H
#define FASTLZ_H

// Our own codec of the FastLZ block format, so that FastLZ streams written
// elsewhere decode here and ours decode elsewhere. The level is chosen by
// input size as the reference coder does: level 1 below 65,536 bytes, level
// 2 from there; the first byte of a stream names its level.

// Compresses p_length bytes into p_output, which must hold at least
// p_length + p_length * 6 / 100 bytes and never fewer than 66. Returns the
// number of bytes written; 0 for an empty input.
int fastlz_compress(const void *p_input, int p_length, void *p_output);

// Decodes a stream of either level into at most p_maxout bytes. Returns
// the number of bytes produced, or 0 when the stream is corrupt, would
// write past p_maxout or refers before the start of the output.
int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_maxout);

#endif // FASTLZ_H
