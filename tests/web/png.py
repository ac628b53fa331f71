"""The pixels of a PNG file, decoded with the standard library's zlib:
8-bit RGB or RGBA, not interlaced, as libpng writes dosrun's screenshots."""

import struct
import zlib

SIGNATURE = b'\x89PNG\r\n\x1a\n'
CHANNELS = {2: 3, 6: 4}  # colour type: bytes a pixel


def _paeth(left, up, up_left):
    estimate = left + up - up_left
    a, b, c = abs(estimate - left), abs(estimate - up), abs(estimate - up_left)
    if a <= b and a <= c:
        return left
    return up if b <= c else up_left


def decode(data):
    """(width, height, RGB bytes of each pixel, rows from the top)."""
    if data[:8] != SIGNATURE:
        raise ValueError('not a PNG file')
    at, compressed = 8, b''
    width = height = channels = None
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or colour not in CHANNELS or interlace:
                raise ValueError('a PNG of depth %d, colour type %d, interlace %d' % (depth, colour, interlace))
            channels = CHANNELS[colour]
        elif kind == b'IDAT':
            compressed += body
        elif kind == b'IEND':
            break
    raw = zlib.decompress(compressed)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, up_left)) & 0xFF
        rows.append(bytes(line))
        previous = line
    pixels = b''.join(rows)
    if channels == 4:
        pixels = b''.join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    return width, height, pixels
