// S-DSP: register file, voices (BRR, pitch, interpolation, envelopes), mixer, echo with
// its FIR filter, and the output ring.
//
// [SECTION] Tables
// [SECTION] Lifecycle and registers
// [SECTION] Voices
// [SECTION] Frame
// [SECTION] Output ring
// [SECTION] Snapshots
#include "hw/dsp.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hw/dsp_hooks.h"
#include "runtime/rtl_links.h"

// Emulates the S-DSP one stereo frame per dsp_cycle call. dsp_write stores each register byte for
// read-back and unpacks it into voice and global fields. dsp_cycle uses those fields to run the
// eight voices in order: BRR decode into a 19-sample buffer, Gaussian interpolation and envelope.
// It then sums the voices, applies master volume, the optional shadow mixer, the echo FIR and
// feedback into audio RAM, and appends the frame to a power-of-two ring that the reader functions
// drain through two free-running 32-bit cursors. The asserts pin the layout that dsp_saveload and
// the ring save copy as raw bytes.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "snapshot images are little-endian");
// Voice records are copied byte for byte inside the snapshot block, so any change to a field's
// size or order must be matched here and in kDspSnapshotBlockSize, or saved images stop loading.
static_assert(sizeof(DspVoice) == 86, "86-byte voice record");
static_assert(offsetof(DspVoice, buf) == 6 && offsetof(DspVoice, brr_address) == 46 &&
                  offsetof(DspVoice, attack_period) == 56 && offsetof(DspVoice, envelope) == 76 &&
                  offsetof(DspVoice, output) == 80 && offsetof(DspVoice, echo_enable) == 84,
              "voice record layout");
// Byte offset of a Dsp field from regs, which is where the snapshot block begins.
#define DSP_OFF(field) (offsetof(Dsp, field) - offsetof(Dsp, regs))
// The block runs from regs through zero_tail, and the last check ties its end to
// kDspSnapshotBlockSize.
static_assert(DSP_OFF(voices) == 128 && DSP_OFF(dir_address) == 816 && DSP_OFF(noise_value) == 824 &&
                  DSP_OFF(echo_writes) == 830 && DSP_OFF(echo_address) == 834 &&
                  DSP_OFF(fir_position) == 842 && DSP_OFF(fir) == 843 && DSP_OFF(fir_left) == 852 &&
                  DSP_OFF(fir_right) == 868 && DSP_OFF(ring) == 884 && DSP_OFF(ring_write) == 33652 &&
                  DSP_OFF(ring_read) == 33656 && DSP_OFF(zero_tail) + 4 == kDspSnapshotBlockSize,
              "snapshot block layout");
// ring_write and ring_read must directly follow ring (884 + 32768 = 33652), so one memcpy of
// kDspRingBlockSize covers the frames and both cursors.
static_assert(offsetof(Dsp, ring_read) + 4 - offsetof(Dsp, ring) == kDspRingBlockSize, "");
#undef DSP_OFF

// ---------------------------------------------------------------------------------------
// [SECTION] Tables
// ---------------------------------------------------------------------------------------

const uint16_t gaussValues[512] = {
       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
       1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    2,    2,    2,    2,    2,
       2,    2,    3,    3,    3,    3,    3,    4,    4,    4,    4,    4,    5,    5,    5,    5,
       6,    6,    6,    6,    7,    7,    7,    8,    8,    8,    9,    9,    9,   10,   10,   10,
      11,   11,   11,   12,   12,   13,   13,   14,   14,   15,   15,   15,   16,   16,   17,   17,
      18,   19,   19,   20,   20,   21,   21,   22,   23,   23,   24,   24,   25,   26,   27,   27,
      28,   29,   29,   30,   31,   32,   32,   33,   34,   35,   36,   36,   37,   38,   39,   40,
      41,   42,   43,   44,   45,   46,   47,   48,   49,   50,   51,   52,   53,   54,   55,   56,
      58,   59,   60,   61,   62,   64,   65,   66,   67,   69,   70,   71,   73,   74,   76,   77,
      78,   80,   81,   83,   84,   86,   87,   89,   90,   92,   94,   95,   97,   99,  100,  102,
     104,  106,  107,  109,  111,  113,  115,  117,  118,  120,  122,  124,  126,  128,  130,  132,
     134,  137,  139,  141,  143,  145,  147,  150,  152,  154,  156,  159,  161,  163,  166,  168,
     171,  173,  175,  178,  180,  183,  186,  188,  191,  193,  196,  199,  201,  204,  207,  210,
     212,  215,  218,  221,  224,  227,  230,  233,  236,  239,  242,  245,  248,  251,  254,  257,
     260,  263,  267,  270,  273,  276,  280,  283,  286,  290,  293,  297,  300,  304,  307,  311,
     314,  318,  321,  325,  328,  332,  336,  339,  343,  347,  351,  354,  358,  362,  366,  370,
     374,  378,  381,  385,  389,  393,  397,  401,  405,  410,  414,  418,  422,  426,  430,  434,
     439,  443,  447,  451,  456,  460,  464,  469,  473,  477,  482,  486,  491,  495,  499,  504,
     508,  513,  517,  522,  527,  531,  536,  540,  545,  550,  554,  559,  563,  568,  573,  577,
     582,  587,  592,  596,  601,  606,  611,  615,  620,  625,  630,  635,  640,  644,  649,  654,
     659,  664,  669,  674,  678,  683,  688,  693,  698,  703,  708,  713,  718,  723,  728,  732,
     737,  742,  747,  752,  757,  762,  767,  772,  777,  782,  787,  792,  797,  802,  806,  811,
     816,  821,  826,  831,  836,  841,  846,  851,  855,  860,  865,  870,  875,  880,  884,  889,
     894,  899,  904,  908,  913,  918,  923,  927,  932,  937,  941,  946,  951,  955,  960,  965,
     969,  974,  978,  983,  988,  992,  997, 1001, 1005, 1010, 1014, 1019, 1023, 1027, 1032, 1036,
    1040, 1045, 1049, 1053, 1057, 1061, 1066, 1070, 1074, 1078, 1082, 1086, 1090, 1094, 1098, 1102,
    1106, 1109, 1113, 1117, 1121, 1125, 1128, 1132, 1136, 1139, 1143, 1146, 1150, 1153, 1157, 1160,
    1164, 1167, 1170, 1174, 1177, 1180, 1183, 1186, 1190, 1193, 1196, 1199, 1202, 1205, 1207, 1210,
    1213, 1216, 1219, 1221, 1224, 1227, 1229, 1232, 1234, 1237, 1239, 1241, 1244, 1246, 1248, 1251,
    1253, 1255, 1257, 1259, 1261, 1263, 1265, 1267, 1269, 1270, 1272, 1274, 1275, 1277, 1279, 1280,
    1282, 1283, 1284, 1286, 1287, 1288, 1290, 1291, 1292, 1293, 1294, 1295, 1296, 1297, 1297, 1298,
    1299, 1300, 1300, 1301, 1302, 1302, 1303, 1303, 1303, 1304, 1304, 1304, 1304, 1304, 1305, 1305,
};

// Indexed by a 5-bit rate. Each entry is the number of samples between envelope or noise steps,
// and 0 means the step never fires; dsp_envelope and dsp_cycle test for that before counting.
const uint16_t kDspRatePeriods[32] = {
    0,   2048, 1536, 1280, 1024, 768, 640, 512, 384, 320, 256, 192, 160, 128, 96, 80,
    64,  48,   40,   32,   24,   20,  16,  12,  10,  8,   6,   5,   4,   3,   2,  1,
};

// Saturates to the signed 16-bit range. The mixer applies it after every voice is added, so
// running sums never wrap.
static inline int dsp_clamp16(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

#if defined(__SSE2__)
// dsp_clamp16 of four 32-bit lanes: the signed pack saturates each to 16 bits.
static inline __m128i dsp_clamp16x4(__m128i v) {
  const __m128i p = _mm_packs_epi32(v, v);
  // Unpacking each saturated 16-bit value with itself and shifting right by 16 sign-extends it
  // back to 32 bits: 40000 packs to 32767 and returns as 32767, and -40000 returns as -32768.
  return _mm_srai_epi32(_mm_unpacklo_epi16(p, p), 16);
}
#endif

// Little-endian word read. The high byte's address wraps at 64 KB, so a word at $FFFF takes its
// high byte from $0000.
static inline uint16_t dsp_ram_word(const uint8_t *ram, uint16_t address) {
  return (uint16_t)(ram[address] | ram[(uint16_t)(address + 1)] << 8);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Lifecycle and registers
// ---------------------------------------------------------------------------------------

Dsp *dsp_init(uint8_t *audio_ram) {
  // calloc leaves every field, including the ring cursors, at zero; dsp_reset still sets the
  // power-on values.
  Dsp *dsp = (Dsp *)calloc(1, sizeof(Dsp));
  if (!dsp) return nullptr;
  dsp->ram = audio_ram;
  // Null unless the shadow mixer is armed; dsp_cycle and dsp_free both check for null before using
  // it.
  dsp->shadow = dsp_shadow_create();
  return dsp;
}

void dsp_free(Dsp *dsp) {
  if (!dsp) return;
  if (dsp->shadow) dsp_shadow_free(dsp->shadow);
  free(dsp);
}

void dsp_reset(Dsp *dsp) {
  // Clears everything from regs to the end of the struct while keeping ram and shadow, which sit
  // before regs.
  memset(&dsp->regs, 0, sizeof(Dsp) - offsetof(Dsp, regs));
  // ENDX reads back with every voice's end bit set.
  dsp->regs[0x7C] = 0xFF;
  dsp->mute = 1;
  dsp->soft_reset = 1;
  dsp->noise_value = -16384;
  // Length and remaining both start at 1, so the countdown in dsp_cycle never starts from 0 and
  // the echo position wraps after every frame.
  dsp->echo_length = 1;
  dsp->echo_remaining = 1;
}

// Only the low 7 bits select a register, so $80-$FF mirror $00-$7F on read, although dsp_write
// drops writes to them.
uint8_t dsp_read(const Dsp *dsp, uint8_t reg) { return dsp->regs[reg & 0x7F]; }

// Decodes a per-voice register, selected by its low nibble, into the voice's working fields;
// dsp_write stores the raw byte afterwards.
static void dsp_write_voice(DspVoice *v, uint8_t reg, uint8_t value) {
  switch (reg & 15) {
    case 0x0: v->vol_left = (int8_t)value; break;
    case 0x1: v->vol_right = (int8_t)value; break;
    case 0x2: v->pitch = (uint16_t)((v->pitch & 0x3F00) | value); break;
    // Pitch is 14 bits: PL fills bits 0-7, and PH fills bits 8-13 with its top two bits dropped,
    // so PH = $FF with PL = $00 gives $3F00.
    case 0x3: v->pitch = (uint16_t)((v->pitch & 0x00FF) | (value & 0x3F) << 8); break;
    case 0x4: v->source = value; break;
    case 0x5:
      // Attack rate AR maps to the odd index 2*AR+1, so AR = 15 uses index 31, period 1. Decay
      // rate DR maps to 2*DR+16, so DR = 0 uses index 16, period 64. Bit 7 clear selects GAIN
      // instead of ADSR.
      v->attack_period = kDspRatePeriods[(value & 15) * 2 + 1];
      v->decay_period = kDspRatePeriods[((value >> 4) & 7) * 2 + 16];
      v->gain_mode = !(value & 0x80);
      break;
    case 0x6:
      v->sustain_period = kDspRatePeriods[value & 31];
      // SL in bits 5-7 gives (SL+1)*256 on the 0-2047 envelope scale. SL = 7 gives 2048, above any
      // envelope, so decay hands over to sustain on its first step.
      v->sustain_level = (uint16_t)(((value >> 5) + 1) * 256);
      break;
    case 0x7:
      if (!(value & 0x80)) {
        v->direct_gain = 1;
        // The 7-bit direct value is scaled by 16 to the envelope's 11 bits, so $7F gives 2032.
        v->gain_value = (uint16_t)(value * 16);
      } else {
        v->direct_gain = 0;
        // In the curve form, bits 5-6 choose the curve and bits 0-4 choose the rate.
        v->gain_curve = (value >> 5) & 3;
        v->gain_period = kDspRatePeriods[value & 31];
      }
      break;
    default: break;  // ENVX, OUTX and the unused $xA, $xB, $xE keep only the byte
  }
}

void dsp_write(Dsp *dsp, uint8_t reg, uint8_t value) {
  if (reg >= 0x80) return;
  g_rtl_host.audio_trace_on_reg_write(reg, value);
  switch (reg) {
    case 0x0C: dsp->master_left = (int8_t)value; break;
    case 0x1C: dsp->master_right = (int8_t)value; break;
    case 0x2C: dsp->echo_left = (int8_t)value; break;
    case 0x3C: dsp->echo_right = (int8_t)value; break;
    case 0x0D: dsp->echo_feedback = (int8_t)value; break;
    // Each KON bit sets a pending key_on that dsp_cycle consumes on an even frame. Writing 0 also
    // cancels key-ons still pending for every voice.
    case 0x4C: for (int i = 0; i < 8; i++) dsp->voices[i].key_on = (value >> i) & 1; break;
    // KOFF bits are held as levels: a voice keeps releasing until the bit is written back to 0.
    case 0x5C: for (int i = 0; i < 8; i++) dsp->voices[i].key_off = (value >> i) & 1; break;
    case 0x2D: for (int i = 0; i < 8; i++) dsp->voices[i].pitch_mod = (value >> i) & 1; break;
    case 0x3D: for (int i = 0; i < 8; i++) dsp->voices[i].noise = (value >> i) & 1; break;
    case 0x4D: for (int i = 0; i < 8; i++) dsp->voices[i].echo_enable = (value >> i) & 1; break;
    // The directory page holds 4-byte entries indexed by source number. The word at offset 0 is
    // where key-on starts, and the word at offset 2 is where decoding goes after an end flag.
    case 0x5D: dsp->dir_address = (uint16_t)(value << 8); break;
    case 0x6C:
      // FLG: bit 7 is soft reset, bit 6 is mute, bit 5 clear enables echo writes, and bits 0-4 are
      // the noise rate.
      dsp->soft_reset = value >> 7;
      dsp->mute = (value >> 6) & 1;
      dsp->echo_writes = !(value & 0x20);
      dsp->noise_period = kDspRatePeriods[value & 31];
      break;
    case 0x6D: dsp->echo_address = (uint16_t)(value << 8); break;
    // Each EDL step is 512 four-byte frames, that is 2 KB of audio RAM; 0 gives a one-frame
    // buffer.
    case 0x7D: dsp->echo_length = (value & 15) ? (uint16_t)((value & 15) * 512) : 1; break;
    // Any write to ENDX stores 0. Voices set their bits again as blocks with the end flag finish.
    case 0x7C: value = 0; break;
    default:
      // The $xF registers are the eight FIR taps, with x as the tap index; $xA, $xB and $xE are
      // only stored.
      if ((reg & 15) == 0x0F) {
        dsp->fir[reg >> 4] = (int8_t)value;
      } else if ((reg & 15) < 0x0A) {
        dsp_write_voice(&dsp->voices[reg >> 4], reg, value);
      }
      break;
  }
  // Stored last, so the register file holds the value after the ENDX override.
  dsp->regs[reg] = value;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Voices
// ---------------------------------------------------------------------------------------

// The four weights of each interpolation position in the order of the samples they scale:
// oldest (gaussValues[255 - k]) to newest (gaussValues[k]). Filled at start-up from the table.
struct DspGaussRows {
  int16_t w[256][4];
  // Row k holds the same four table entries that the scalar path of dsp_interpolate reads, so both
  // paths multiply by identical weights.
  DspGaussRows() {
    for (int k = 0; k < 256; k++) {
      w[k][0] = (int16_t)gaussValues[255 - k];
      w[k][1] = (int16_t)gaussValues[511 - k];
      w[k][2] = (int16_t)gaussValues[256 + k];
      w[k][3] = (int16_t)gaussValues[k];
    }
  }
};
#if defined(__SSE2__)
// Built once by static construction; only the SSE2 path reads it.
static const DspGaussRows kDspGaussRows;
#endif

// Weights the four samples b[0..3], oldest first, at position k (0-255). Each product is shifted
// right by 10, and the sum of the first three wraps to 16 bits before the newest term is added.
// The clamped result is halved, so it falls in -16384..16383.
static inline int dsp_interpolate(const int16_t *b, int k) {
#if defined(__SSE2__)
  // The four products at once (each fits 32 bits), each shifted down on its own.
  const __m128i s = _mm_loadl_epi64((const __m128i *)b);
  const __m128i w = _mm_loadl_epi64((const __m128i *)kDspGaussRows.w[k]);
  // mullo and mulhi give the low and high halves of each 16x16 product, and interleaving them
  // rebuilds the 32-bit products; 1305*16000 = 20880000, which shifts to 20390.
  const __m128i p = _mm_srai_epi32(_mm_unpacklo_epi16(_mm_mullo_epi16(s, w), _mm_mulhi_epi16(s, w)), 10);
  int t = _mm_cvtsi128_si32(p) + _mm_cvtsi128_si32(_mm_shuffle_epi32(p, 0x55)) +
          _mm_cvtsi128_si32(_mm_shuffle_epi32(p, 0xAA));
  // Wraps the three-term partial sum to int16, exactly as the scalar path does.
  t = (int16_t)t;
  t += _mm_cvtsi128_si32(_mm_shuffle_epi32(p, 0xFF));
#else
  int t = (gaussValues[255 - k] * b[0]) >> 10;
  t += (gaussValues[511 - k] * b[1]) >> 10;
  t += (gaussValues[256 + k] * b[2]) >> 10;
  t = (int16_t)t;
  t += (gaussValues[k] * b[3]) >> 10;
#endif
  return dsp_clamp16(t) >> 1;
}

int16_t dsp_getSample(const Dsp *dsp, int voice, int index, int position) {
  const DspVoice *v = &dsp->voices[voice & 7];
  // Every argument is masked into range. Index 15 reads buf[15..18], the last four entries, as the
  // frame computation does for a counter at its top.
  return (int16_t)dsp_interpolate(&v->buf[index & 15], position & 255);
}

// The 16 samples of a BRR block's eight data bytes at `at` with filter kFilter, after the
// history (p1, p2); the address moves past them.
template <int kFilter>
static inline void dsp_decode_samples(const uint8_t *ram, uint16_t *at, int shift, int *p1_io, int *p2_io,
                                      int16_t *out) {
  int p1 = *p1_io, p2 = *p2_io;
  uint16_t address = *at;
  for (int i = 0; i < 16; i++) {
    const uint8_t byte = ram[address];
    // Each byte holds two nibbles, the high one on even i and the low one on odd i, after which
    // the address moves on; as a uint16_t it wraps at 64 KB.
    if (i & 1) address++;
    // Sign-extends the nibble: byte $F7 gives -1 from its high half and 7 from its low half.
    const int nib = (i & 1) ? (int8_t)(byte << 4) >> 4 : (int8_t)byte >> 4;
    // Shifts 0-12 scale the nibble by 2^shift and halve it, so nibble -3 at shift 4 gives -24.
    // Shifts 13-15 give -2048 for negative nibbles and 0 otherwise.
    int s = shift <= 12 ? (nib * (1 << shift)) >> 1 : (nib < 0 ? -2048 : 0);
    if (kFilter == 1) s += p1 + (-p1 >> 4);
    if (kFilter == 2) s += 2 * p1 + ((-3 * p1) >> 5) - p2 + (p2 >> 4);
    if (kFilter == 3) s += 2 * p1 + ((-13 * p1) >> 6) - p2 + ((3 * p2) >> 4);
    // For example, 20000 clamps to 20000, doubles to 40000, wraps to -25536 and shifts back to
    // -12768.
    s = (int16_t)(dsp_clamp16(s) * 2) >> 1;  // keep 15 bits, sign-extended
    out[i] = (int16_t)s;
    // The stored (wrapped) value becomes the history, so the filter feeds on exactly what was
    // output.
    p2 = p1;
    p1 = s;
  }
  *p1_io = p1;
  *p2_io = p2;
  *at = address;
}

// Decodes the next 9-byte BRR block of voice `vi` into buf[3..18].
static void dsp_decode_block(Dsp *dsp, DspVoice *v, int vi) {
  const uint8_t *ram = dsp->ram;
  // The last three samples of the old block move to buf[0..2], so interpolation near the start of
  // the new block still has its three older neighbours.
  v->buf[0] = v->buf[16];
  v->buf[1] = v->buf[17];
  v->buf[2] = v->buf[18];
  // brr_flags holds the previous header's bits. After an end flag, decoding restarts at the loop
  // address and the voice's ENDX bit is set. If the loop bit is clear, the voice is also released
  // at envelope 0 at once.
  if (v->brr_flags & 1) {
    v->brr_address = dsp_ram_word(ram, (uint16_t)(dsp->dir_address + v->source * 4 + 2));
    dsp->regs[0x7C] |= (uint8_t)(1 << vi);
    if (!(v->brr_flags & 2)) {
      v->env_state = kDspRelease;
      v->envelope = 0;
    }
  }
  uint16_t at = v->brr_address;
  const uint8_t header = ram[at++];
  v->brr_flags = header & 3;
  // The shift is in the high nibble of the header and the filter is in bits 2-3. The header plus
  // eight data bytes moves brr_address on by 9.
  const int shift = header >> 4;
  // The filter history carries across blocks, so a new block continues smoothly from the previous
  // one.
  int p1 = v->hist_new, p2 = v->hist_old;
  int16_t *out = &v->buf[3];
  switch ((header >> 2) & 3) {
    case 0: dsp_decode_samples<0>(ram, &at, shift, &p1, &p2, out); break;
    case 1: dsp_decode_samples<1>(ram, &at, shift, &p1, &p2, out); break;
    case 2: dsp_decode_samples<2>(ram, &at, shift, &p1, &p2, out); break;
    default: dsp_decode_samples<3>(ram, &at, shift, &p1, &p2, out); break;
  }
  v->brr_address = at;
  v->hist_new = (int16_t)p1;
  v->hist_old = (int16_t)p2;
}

// One exponential step subtracts env/256, rounded down: 2000 becomes 2000 - 8 = 1992, and 1
// becomes 0.
static inline int dsp_decay_step(int env) { return env + (-env >> 8); }

static void dsp_envelope(const Dsp *dsp, DspVoice *v) {
  // While soft reset is set, every voice is held released at 0 on each sample.
  if (dsp->soft_reset) {
    v->env_state = kDspRelease;
    v->envelope = 0;
    return;
  }
  int env = v->envelope;
  if (v->env_state == kDspRelease) {
    // Release ignores the rates and drops 8 per sample, so a full 2047 reaches 0 in 256 samples.
    env -= 8;
    v->envelope = (uint16_t)(env < 0 ? 0 : env);
    return;
  }
  // Direct GAIN replaces the envelope on every sample without waiting on a rate.
  if (v->gain_mode && v->direct_gain) {
    v->envelope = v->gain_value;
    return;
  }
  uint16_t period;
  if (v->gain_mode) period = v->gain_period;
  else if (v->env_state == kDspAttack) period = v->attack_period;
  else if (v->env_state == kDspDecay) period = v->decay_period;
  else period = v->sustain_period;
  // A period of 0 freezes the envelope and does not advance rate_counter.
  if (period == 0) return;
  // rate_counter counts samples since the last step, so period 2 steps on every second sample. The
  // counter is shared across states and not cleared on a state change.
  if (++v->rate_counter < period) return;
  v->rate_counter = 0;
  if (v->gain_mode) {
    switch (v->gain_curve) {
      case 0: env = env < 32 ? 0 : env - 32; break;
      case 1: env = dsp_decay_step(env); break;
      case 2: env = env + 32 > 2047 ? 2047 : env + 32; break;
      // The bent curve rises by 32 below 1536 and by 8 above it, capped at 2047.
      default: env += env < 1536 ? 32 : 8; if (env > 2047) env = 2047; break;
    }
  } else if (v->env_state == kDspAttack) {
    // AR = 15, which has period 1, adds 1024 per step and reaches the cap in two steps; other
    // attack rates add 32.
    env += v->attack_period == 1 ? 1024 : 32;
    if (env > 2047) env = 2047;
  } else {
    env = dsp_decay_step(env);
  }
  // Transitions are checked after the step, whatever the mode, and env_state keeps being tracked
  // under GAIN.
  if (v->env_state == kDspAttack && env >= 2016) v->env_state = kDspDecay;
  else if (v->env_state == kDspDecay && env < v->sustain_level) v->env_state = kDspSustain;
  v->envelope = (uint16_t)env;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Frame
// ---------------------------------------------------------------------------------------

void dsp_cycle(Dsp *dsp) {
  int left = 0, right = 0, echo_in_left = 0, echo_in_right = 0;
#if defined(__SSE2__)
  // The four sums (left, right, echo left, echo right), each clamped after every voice.
  __m128i sums = _mm_setzero_si128();
#endif
  // Holds the previous voice's output for pitch modulation, so voice 0 is never modulated.
  int prev_output = 0;
  for (int vi = 0; vi < 8; vi++) {
    DspVoice *v = &dsp->voices[vi];
    int pitch = v->pitch;
    if (vi > 0 && v->pitch_mod) {
      // Scales pitch by (1024 + out/16)/1024: a previous output of 8192 gives 1536/1024, turning
      // pitch $1000 into $1800. The result is capped at 14 bits.
      pitch = (((prev_output >> 4) + 1024) * pitch) >> 10;
      if (pitch > 0x3FFF) pitch = 0x3FFF;
    }
    // A carry past 16 bits means 16 samples have been used, so the next block is decoded before
    // the counter wraps. Pitch $1000 moves one sample per frame and decodes every 16 frames.
    if (v->counter + pitch > 0xFFFF) dsp_decode_block(dsp, v, vi);
    v->counter = (uint16_t)(v->counter + pitch);

    // A released voice at envelope 0 stays silent this sample (unless a key-on restarts it):
    // its product is 0 whatever the sample, so the interpolation is skipped.
    const bool silent = v->envelope == 0 && v->env_state == kDspRelease &&
                        !(dsp->even_sample && !v->key_off && v->key_on);
    int sample;
    if (v->noise) sample = dsp->noise_value;
    else if (silent) sample = 0;
    else sample = dsp_interpolate(&v->buf[v->counter >> 12], (v->counter >> 4) & 255);

    // Key events are taken only on even frames, after this frame's sample was fetched. Key-off
    // takes precedence, and a pending key_on waits while key_off is set.
    if (dsp->even_sample) {
      if (v->key_off) {
        v->env_state = kDspRelease;
      } else if (v->key_on) {
        v->key_on = 0;
        v->brr_flags = 0;
        // The counter is not reset, so the cleared buffer yields zeros until the counter next
        // carries and decodes the first block.
        v->brr_address = dsp_ram_word(dsp->ram, (uint16_t)(dsp->dir_address + v->source * 4));
        memset(v->buf, 0, sizeof(v->buf));
        v->envelope = 0;
        v->env_state = kDspAttack;
      }
    }
    dsp_envelope(dsp, v);

    // At most 2047 times ±16384, which fits an int.
    int product = v->envelope * sample;
    // ENVX gets the envelope's top 7 bits, and OUTX gets the top byte of the output (product >> 18
    // equals output >> 7).
    dsp->regs[vi * 16 + 8] = (uint8_t)(v->envelope >> 4);
    dsp->regs[vi * 16 + 9] = (uint8_t)(product >> 18);
    v->output = (int16_t)(product >> 11);
    prev_output = v->output;
    // Signed voice volume, where 64 passes the output unchanged and negative values invert it.
    int l = (v->output * v->vol_left) >> 6;
    int r = (v->output * v->vol_right) >> 6;
#if defined(__SSE2__)
    // A voice without echo adds 0 to the echo sums, which leaves them as they are.
    const int echo = -(int)(v->echo_enable != 0);
    // _mm_set_epi32 lists lanes high to low, so lanes 0-3 hold left, right, echo left and echo
    // right, matching the extraction below.
    sums = dsp_clamp16x4(_mm_add_epi32(sums, _mm_set_epi32(r & echo, l & echo, r, l)));
#else
    left = dsp_clamp16(left + l);
    right = dsp_clamp16(right + r);
    if (v->echo_enable) {
      echo_in_left = dsp_clamp16(echo_in_left + l);
      echo_in_right = dsp_clamp16(echo_in_right + r);
    }
#endif
  }
#if defined(__SSE2__)
  left = _mm_cvtsi128_si32(sums);
  right = _mm_cvtsi128_si32(_mm_shuffle_epi32(sums, 0x55));
  echo_in_left = _mm_cvtsi128_si32(_mm_shuffle_epi32(sums, 0xAA));
  echo_in_right = _mm_cvtsi128_si32(_mm_shuffle_epi32(sums, 0xFF));
#endif

  // Master volume is signed and shifted by 7, so 127 is just under unity.
  left = dsp_clamp16((left * dsp->master_left) >> 7);
  right = dsp_clamp16((right * dsp->master_right) >> 7);
  // The shadow mixer may replace the dry mix here, before the echo return is added.
  if (dsp->shadow) dsp_shadow_process(dsp->shadow, dsp, left, right, &left, &right);

  // Echo: read the frame due, filter it, mix it and write the new input back.
  uint8_t *ram = dsp->ram;
  // Each echo frame is 4 bytes, a left word then a right word, starting at the ESA page and
  // wrapping within 64 KB.
  uint16_t at = (uint16_t)(dsp->echo_address + dsp->echo_position * 4);
  int pos = dsp->fir_position & 7;
  // The newest echo sample enters the eight-entry history at pos, halved to 15 bits.
  dsp->fir_left[pos] = (int16_t)(int16_t)dsp_ram_word(ram, at) >> 1;
  dsp->fir_right[pos] = (int16_t)(int16_t)dsp_ram_word(ram, (uint16_t)(at + 2)) >> 1;
  int fir_l = 0, fir_r = 0;
  for (int t = 0; t < 7; t++) {
    // Taps 0-6 take the seven older entries oldest first, as pos+1 to pos+7 modulo 8; tap 7 then
    // multiplies the newest entry.
    int h = (pos + 1 + t) & 7;
    fir_l += (dsp->fir_left[h] * dsp->fir[t]) >> 6;
    fir_r += (dsp->fir_right[h] * dsp->fir[t]) >> 6;
  }
  // The seven-tap sum wraps to 16 bits before the last tap is added; the result is then clamped
  // and its low bit cleared.
  fir_l = (int16_t)fir_l + ((dsp->fir_left[pos] * dsp->fir[7]) >> 6);
  fir_r = (int16_t)fir_r + ((dsp->fir_right[pos] * dsp->fir[7]) >> 6);
  fir_l = dsp_clamp16(fir_l) & ~1;
  fir_r = dsp_clamp16(fir_r) & ~1;

  left = dsp_clamp16(left + ((fir_l * dsp->echo_left) >> 7));
  right = dsp_clamp16(right + ((fir_r * dsp->echo_right) >> 7));

  if (dsp->echo_writes) {
    // The feedback is added to the sum of echo-enabled voices, and the result is written
    // little-endian over the frame just read, so the next read there returns it one buffer length
    // later.
    echo_in_left = dsp_clamp16(echo_in_left + ((fir_l * dsp->echo_feedback) >> 7)) & ~1;
    echo_in_right = dsp_clamp16(echo_in_right + ((fir_r * dsp->echo_feedback) >> 7)) & ~1;
    ram[at] = (uint8_t)echo_in_left;
    ram[(uint16_t)(at + 1)] = (uint8_t)(echo_in_left >> 8);
    ram[(uint16_t)(at + 2)] = (uint8_t)echo_in_right;
    ram[(uint16_t)(at + 3)] = (uint8_t)(echo_in_right >> 8);
  }
  dsp->fir_position = (uint8_t)((pos + 1) & 7);
  dsp->echo_position++;
  // The countdown reloads only here, so a new EDL takes effect at the next wrap.
  if (--dsp->echo_remaining == 0) {
    dsp->echo_remaining = dsp->echo_length;
    dsp->echo_position = 0;
  }

  // Mute silences the output only; the echo buffer and the FIR history were still updated above.
  if (dsp->mute) left = right = 0;

  if (dsp->noise_period != 0 && ++dsp->noise_counter >= dsp->noise_period) {
    dsp->noise_counter = 0;
    // A 15-bit shift register: bits 0 and 1 are XORed into bit 14, and the state is stored
    // sign-extended. -16384 masks to $4000, steps to $2000 and reads back as 8192.
    int n = dsp->noise_value & 0x7FFF;
    n = (n >> 1) | (((n ^ (n >> 1)) & 1) << 14);
    dsp->noise_value = (int16_t)(n << 1) >> 1;
  }

  // The unsigned difference stays correct when the cursors wrap past 2^32.
  uint32_t pending = dsp->ring_write - dsp->ring_read;
  // A full ring drops the new frame rather than overwriting unread ones; the trace still receives
  // it, with dropped set.
  int dropped = pending >= kDspRingFrames;
  if (!dropped) {
    int16_t *slot = dsp->ring[dsp->ring_write & (kDspRingFrames - 1)];
    slot[0] = (int16_t)left;
    slot[1] = (int16_t)right;
    dsp->ring_write++;
    pending++;
  }
  g_rtl_host.audio_trace_on_sample((int16_t)left, (int16_t)right, dropped, pending);
  // Toggles every frame, so key events are taken on every second frame.
  dsp->even_sample ^= 1;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Output ring
// ---------------------------------------------------------------------------------------

uint32_t dsp_available(const Dsp *dsp) { return dsp->ring_write - dsp->ring_read; }

void dsp_peek(const Dsp *dsp, uint32_t offset, int16_t *left, int16_t *right) {
  const int16_t *slot = dsp->ring[(dsp->ring_read + offset) & (kDspRingFrames - 1)];
  *left = slot[0];
  *right = slot[1];
}

void dsp_advance(Dsp *dsp, uint32_t n) {
  uint32_t pending = dsp_available(dsp);
  // Never moves past ring_write; the trace is called only when something was consumed.
  uint32_t count = n < pending ? n : pending;
  if (count == 0) return;
  uint32_t old = dsp->ring_read;
  dsp->ring_read += count;
  g_rtl_host.audio_trace_on_consume(old, count, pending - count);
}

int dsp_getSamples(Dsp *dsp, int16_t *out, int n) {
  if (n < 1) return 0;
  uint32_t pending = dsp_available(dsp);
  uint32_t count = (uint32_t)n < pending ? (uint32_t)n : pending;
  for (uint32_t i = 0; i < count; i++) {
    const int16_t *slot = dsp->ring[(dsp->ring_read + i) & (kDspRingFrames - 1)];
    out[2 * i] = slot[0];
    out[2 * i + 1] = slot[1];
  }
  // The frames are copied before the cursor moves, so the trace sees the consumption once.
  dsp_advance(dsp, count);
  return (int)count;
}

uint32_t dsp_trimSamples(Dsp *dsp, uint32_t n) {
  uint32_t pending = dsp_available(dsp);
  if (pending <= n) return 0;
  // Moves the read cursor past the oldest frames without reporting to the trace; 5000 pending with
  // n = 4096 drops 904.
  dsp->ring_read += pending - n;
  return pending - n;
}

uint32_t dsp_output_ring_write(const Dsp *dsp) { return dsp ? dsp->ring_write : 0; }

void dsp_output_ring_set_write(Dsp *dsp, uint32_t cursor) {
  // Uses a signed distance: a cursor behind ring_read is pinned to it, leaving the ring empty.
  // Moving it ahead is not bounded here, and dsp_state_valid reports more than kDspRingFrames
  // pending.
  dsp->ring_write = (int32_t)(cursor - dsp->ring_read) < 0 ? dsp->ring_read : cursor;
}

void dsp_output_ring_save(const Dsp *dsp, void *block) {
  if (!dsp || !block) return;
  memcpy(block, dsp->ring, kDspRingBlockSize);
}

void dsp_output_ring_restore(Dsp *dsp, const void *block) {
  if (!dsp || !block) return;
  memcpy(dsp->ring, block, kDspRingBlockSize);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Snapshots
// ---------------------------------------------------------------------------------------

static void dsp_clear_padding(Dsp *dsp) {
  // Zeroes every padding byte, so saved images are byte-identical for identical state.
  for (int i = 0; i < 8; i++) {
    DspVoice *v = &dsp->voices[i];
    v->zero_a = v->zero_b = v->zero_c = v->zero_d = v->zero_e = v->zero_f = v->zero_g = 0;
  }
  dsp->zero_a = dsp->zero_b = 0;
  memset(dsp->zero_tail, 0, sizeof(dsp->zero_tail));
}

void dsp_saveload(Dsp *dsp, SnapshotSerializer *ser) {
  // Padding is cleared before the transfer so a save writes defined bytes, and again afterwards so
  // a load drops whatever padding the image held.
  dsp_clear_padding(dsp);
  snapshot_transfer(ser, dsp->regs, kDspSnapshotBlockSize);
  dsp_clear_padding(dsp);
  // Keeps a loaded position within 0-7.
  dsp->fir_position &= 7;
}

int dsp_state_valid(const Dsp *dsp, char *why, size_t cap) {
  const uint32_t pending = dsp->ring_write - dsp->ring_read;
  // A full ring (exactly kDspRingFrames) is valid. More than that means the readers, which loop up
  // to the pending count, would revisit slots.
  if (pending > kDspRingFrames) {
    snprintf(why, cap, "the sound output ring holds %u frames (at most %d)", pending, (int)kDspRingFrames);
    return 0;
  }
  return 1;
}
