"""How loud a stretch of recorded 8-bit audio is, computed here on its own
from ITU-R BS.1770 (K-weighting, 400 ms blocks overlapping by 75 %, the
absolute gate at -70 LUFS and the relative gate 10 LU below), so that what a
player hears is judged by a second implementation, not the synthesiser's.
A stretch shorter than one block is one block over its whole length.

Samples are unsigned bytes; full scale is 128 steps from the midpoint 128.
"""
import math

SILENT = -200.0


def _shelf_and_high_pass(rate):
    """The two biquads of the K-weighting, ((b0, b1, b2), (a1, a2)) each,
    from the analogue design whose 48 kHz form the standard tabulates."""
    f0, gain_db, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10 ** (gain_db / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = (((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0),
             (2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0))
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1 + k / q + k * k
    high_pass = ((1.0, -2.0, 1.0), (2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0))
    return shelf, high_pass


def _k_weighted(values, rate):
    for (b0, b1, b2), (a1, a2) in _shelf_and_high_pass(rate):
        out, x1, x2, y1, y2 = [], 0.0, 0.0, 0.0, 0.0
        for x in values:
            y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            out.append(y)
            x1, x2, y1, y2 = x, x1, y, y1
        values = out
    return values


def _lufs(mean_square):
    return -0.691 + 10 * math.log10(mean_square) if mean_square > 0 else SILENT


def values_of(samples):
    return [(v - 128) / 128 for v in samples]


def loudness(samples, rate=11025):
    """Integrated loudness in LUFS of 8-bit samples."""
    y = _k_weighted(values_of(samples), rate)
    if not y:
        return SILENT
    block = round(0.4 * rate)
    if len(y) <= block:
        starts, block = [0], len(y)
    else:
        starts = []
        while round(len(starts) * 0.1 * rate) + block <= len(y):
            starts.append(round(len(starts) * 0.1 * rate))
    blocks = [sum(v * v for v in y[s:s + block]) / block for s in starts]

    def gated_mean(gate):
        kept = [z for z in blocks if _lufs(z) > gate]
        return sum(kept) / len(kept) if kept else 0.0

    above_absolute = gated_mean(-70.0)
    if above_absolute <= 0:
        return SILENT
    return _lufs(gated_mean(max(-70.0, _lufs(above_absolute) - 10)))


def rms_db(samples):
    """RMS level in dBFS, as sox stats reads it."""
    if not samples:
        return SILENT
    mean = sum((v - 128) ** 2 for v in samples) / len(samples)
    return 10 * math.log10(mean / 128 ** 2) if mean > 0 else SILENT


def _sine_bytes(hz, amplitude_steps, seconds, rate):
    return bytes(128 + round(amplitude_steps * math.sin(2 * math.pi * hz * i / rate))
                 for i in range(round(seconds * rate)))


if __name__ == "__main__":
    # The filter at 48 kHz is the standard's table; a 997 Hz sine reads its
    # RMS level as its loudness, also shorter than a block; silence reads
    # as nothing; quiet parts more than 10 LU down do not count.
    (shelf_b, shelf_a), (hp_b, hp_a) = _shelf_and_high_pass(48000)
    table = ((1.53512485958697, -2.69169618940638, 1.19839281085285), (-1.69065929318241, 0.73248077421585),
             (1.0, -2.0, 1.0), (-1.99004745483398, 0.99007225036621))
    for got, want in zip((shelf_b, shelf_a, hp_b, hp_a), table):
        assert all(abs(g - w) < 1e-8 for g, w in zip(got, want)), (got, want)
    for seconds in (2.0, 0.15):
        tone = _sine_bytes(997, 64, seconds, 11025)
        assert abs(loudness(tone) - rms_db(tone)) < 0.1, (seconds, loudness(tone), rms_db(tone))
        assert abs(rms_db(tone) - (20 * math.log10(64 / 128) - 3.01)) < 0.05, rms_db(tone)
    assert loudness(bytes([128]) * 5000) == SILENT and rms_db(b"") == SILENT
    loud = _sine_bytes(997, 64, 3, 11025)
    assert abs(loudness(loud + _sine_bytes(997, 4, 3, 11025)) - loudness(loud)) < 0.3
    print("loudness: the filter's table, a sine's reading and the gates agree")
