#ifndef SMAZ_H
#define SMAZ_H

// Decompression of SMAZ, the short-string compressor that compressed
// translations store their texts with. Only the reading half exists: the
// runtime never builds compressed translations.

// No code byte expands to more than this many bytes.
const int SMAZ_MAX_EXPANSION = 7;

// Decompresses p_in_len bytes of p_in into p_out, which holds p_out_len
// bytes. Returns the number of bytes written, or -1 when the input is cut
// short (a verbatim code running past it) or the output would not fit.
// Never reads or writes outside the two buffers.
int smaz_decompress(const char *p_in, int p_in_len, char *p_out, int p_out_len);

#endif // SMAZ_H
