#ifndef NUMBER_FORMAT_H
#define NUMBER_FORMAT_H

// Number formatting shared by String::num and writers that fill their own
// buffers, so a number need not become a String first.

// printf's "%lf" with trailing zeros and a bare point stripped, written to
// r_buf (at least 32 bytes) as String::num(p_num) writes it; false, with
// r_buf unspecified, when only printf can decide (values of 1e7 and up,
// infinities, NaN, and near-ties in the sixth decimal).
bool num_fixed6_quick(double p_num, char *r_buf);

#endif // NUMBER_FORMAT_H
