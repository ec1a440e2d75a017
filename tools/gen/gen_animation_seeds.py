#!/usr/bin/python3
"""Makes the seeds of the animation_data fuzz target and its dictionary:

  tests/fuzz/corpus/animation_data/*   runs of binary-encoded Variants, each
                                       [target, property, value]
  tests/fuzz/dict/animation_data.dict  the property names and type headers

Targets: 0 Animation, 1 Curve2D, 2 Curve3D, 3 Gradient, 4 Curve; an entry
[5, time, delta] adds a sampling time. Run from the repository root:
  tools/gen/gen_animation_seeds.py
The outputs are committed.
"""

import os
import struct

CORPUS = "tests/fuzz/corpus/animation_data"
DICT = "tests/fuzz/dict/animation_data.dict"

# Variant type codes of the binary encoding.
NIL, BOOL, INT, REAL, STRING, VECTOR2 = 0, 1, 2, 3, 4, 5
DICTIONARY, ARRAY = 18, 19
POOL_REAL, POOL_VEC2, POOL_VEC3, POOL_COLOR = 22, 24, 25, 26


class Real(float):
    """A float value (Python floats would otherwise be ambiguous with ints)."""


class Pool:
    def __init__(self, kind, values):
        self.kind = kind
        self.values = values


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def f32(v):
    return struct.pack("<f", v)


def encode(v):
    if v is None:
        return u32(NIL)
    if isinstance(v, bool):
        return u32(BOOL) + u32(1 if v else 0)
    if isinstance(v, Real):
        return u32(REAL) + f32(v)
    if isinstance(v, int):
        return u32(INT) + u32(v)
    if isinstance(v, float):
        return u32(REAL) + f32(v)
    if isinstance(v, tuple) and len(v) == 2:
        return u32(VECTOR2) + f32(v[0]) + f32(v[1])
    if isinstance(v, str):
        b = v.encode("utf-8")
        return u32(STRING) + u32(len(b)) + b + b"\0" * ((4 - len(b) % 4) % 4)
    if isinstance(v, list):
        return u32(ARRAY) + u32(len(v)) + b"".join(encode(e) for e in v)
    if isinstance(v, dict):
        out = u32(DICTIONARY) + u32(len(v))
        for k, e in v.items():
            out += encode(k) + encode(e)
        return out
    if isinstance(v, Pool):
        out = u32(v.kind) + u32(len(v.values))
        for e in v.values:
            if isinstance(e, (tuple, list)):
                out += b"".join(f32(c) for c in e)
            else:
                out += f32(e)
        return out
    raise TypeError(v)


def entry(target, name, value):
    return encode([target, name, value])


def sample(time, delta):
    return encode([5, Real(time), Real(delta)])


def seeds():
    s = {}
    s["value_track"] = (
        entry(0, "length", Real(2)) + entry(0, "loop", True)
        + entry(0, "tracks/0/type", "value") + entry(0, "tracks/0/path", "Node:position")
        + entry(0, "tracks/0/interp", 2)
        + entry(0, "tracks/0/keys", {"times": Pool(POOL_REAL, [0, 0.5, 1.9]), "transitions": Pool(POOL_REAL, [1, 0, 2]),
                                     "values": [Real(0), 3, Real(1)], "update": 0})
        + sample(2.05, 0.2) + sample(-0.5, 1))
    s["transform_track"] = (
        entry(0, "tracks/0/type", "transform")
        + entry(0, "tracks/0/keys", Pool(POOL_REAL, [0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1,
                                                     1, 1, 1, 0, 0, 0, 0.38, 0, 0.92, 1, 1, 1,
                                                     2, 1, 2, 0, 0, 0, 0.7, 0, 0.7, 1, 1, 1]))
        + entry(0, "tracks/0/loop_wrap", False) + sample(0.7, 0.3))
    s["method_track"] = (
        entry(0, "tracks/0/type", "method")
        + entry(0, "tracks/0/keys", {"times": Pool(POOL_REAL, [0.8, 0.2]),
                                     "values": [{"method": "a", "args": [1]}, {"method": "b", "args": []}]})
        + entry(0, "tracks/0/enabled", False) + sample(1, 0.9))
    s["curve2d"] = (
        entry(1, "bake_interval", Real(1.5))
        + entry(1, "_data", {"points": Pool(POOL_VEC2, [(0, 0), (0, 1), (0, 0), (-1, 0), (1, 0), (4, 2), (0, 0), (0, 0), (6, 6)])})
        + sample(3, 0) + sample(100, 0))
    s["curve3d"] = (
        entry(2, "_data", {"points": Pool(POOL_VEC3, [(0, 0, 0), (0, 0, 1), (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 1, 1)]),
                           "tilts": Pool(POOL_REAL, [0, 0.7])})
        + sample(0.5, 0))
    s["gradient_curve"] = (
        entry(3, "offsets", Pool(POOL_REAL, [0, 0.3, 1]))
        + entry(3, "colors", Pool(POOL_COLOR, [(1, 0, 0, 1), (0, 1, 0, 1), (0, 0, 1, 1)]))
        + entry(4, "bake_resolution", 10)
        + entry(4, "_data", [(0, 0), Real(0), Real(1), 0, 1, (1, 1), 2, Real(0), 1, 0])
        + sample(0.4, 0))
    return s


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)
    words = ["length", "loop", "step", "tracks/0/type", "tracks/1/type", "/path", "/interp", "/loop_wrap",
             "/imported", "/enabled", "/keys", "/key_values", "value", "transform", "method", "times",
             "transitions", "values", "update", "cont", "args", "_data", "points", "tilts", "bake_interval",
             "offsets", "colors", "bake_resolution", "min_value", "max_value"]
    with open(DICT, "w") as f:
        for w in words:
            b = w.encode()
            f.write('"%s"\n' % w)
            f.write('"%s"\n' % "".join("\\x%02x" % c for c in u32(len(b))))
        for t in (INT, REAL, STRING, DICTIONARY, ARRAY, POOL_REAL, POOL_VEC2, POOL_VEC3, POOL_COLOR, VECTOR2):
            f.write('"%s"\n' % "".join("\\x%02x" % c for c in u32(t)))


if __name__ == "__main__":
    main()
