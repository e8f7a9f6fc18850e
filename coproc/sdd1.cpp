// The S-DD1: four bank registers that map the ROM into banks $C0-$FF (and fold the LoROM
// window), and an on-the-fly decompressor that feeds DMA transfers and CPU reads of an enabled
// channel's source with decoded bytes instead of the ROM's.
//
// [SECTION] Decoder
// [SECTION] Record and lifecycle
// [SECTION] Registers and mapping
// [SECTION] DMA and CPU-read streams
// [SECTION] Snapshot and diagnostics
#include "coproc/sdd1.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Every decode buffer in this file is requested through this pointer as (count, 1) and later
// released with free(), so a replacement must return zeroed memory that free() accepts. A NULL
// result ends a DMA stream, makes a CPU read fall back to the ROM, or makes the test decode return
// 0.
Sdd1AllocFn *g_sdd1_alloc = calloc;

// The environment is read once and cached in the static. Any value, even an empty one, turns the
// trace on.
static int sdd1_debug(void) {
  static int cached = -1;
  if (cached < 0) cached = getenv("LUMACART_SDD1_DEBUG") != nullptr;
  return cached;
}

// Unlike sdd1_debug, an empty value or one starting with '0' leaves this off. For example "0" is
// off and "1" is on.
static int mmc_map_debug(void) {
  static int cached = -1;
  if (cached < 0) {
    const char *v = getenv("LUMACART_MMC_MAP");
    cached = v && *v && *v != '0';
  }
  return cached;
}

// Prints min(n, 16) bytes, so a short buffer is never read past n.
static void print_first16(const uint8_t *p, uint32_t n) {
  for (uint32_t i = 0; i < n && i < 16; i++) fprintf(stderr, "%02X ", p[i]);
  fprintf(stderr, "\n");
}

// ---------------------------------------------------------------------------------------
// [SECTION] Decoder
// ---------------------------------------------------------------------------------------

typedef struct EvolutionRow {
  // code_num selects one of the eight run generators. next_mps and next_lps are the state index
  // taken after a run ends on an MPS or an LPS bit.
  uint8_t code_num, next_mps, next_lps;
} EvolutionRow;

// Every next index stays within 0-32. Only states 0 and 1 flip a context's MPS on an LPS (see
// sdd1_get_bit).
static const EvolutionRow kEvolution[33] = {
    {0, 25, 25}, {0, 2, 1},   {0, 3, 1},   {0, 4, 2},   {0, 5, 3},   {1, 6, 4},   {1, 7, 5},
    {1, 8, 6},   {1, 9, 7},   {2, 10, 8},  {2, 11, 9},  {2, 12, 10}, {2, 13, 11}, {3, 14, 12},
    {3, 15, 13}, {3, 16, 14}, {3, 17, 15}, {4, 18, 16}, {4, 19, 17}, {5, 20, 18}, {5, 21, 19},
    {6, 22, 20}, {6, 23, 21}, {7, 24, 22}, {7, 24, 23}, {0, 26, 1},  {1, 27, 2},  {2, 28, 4},
    {3, 29, 8},  {4, 30, 12}, {5, 31, 16}, {6, 32, 18}, {7, 24, 22},
};

// Run lengths of a codeword whose leading 1 sits at bit k: (2^k - 1) minus the reversed low k bits.
static uint8_t run_count(uint32_t x) {
  // x 0 or 1 yields 0, which also keeps __builtin_clz away from 0. Example: x=11 (1011b) gives
  // k=3, low bits 011 reversed to 110=6, result 7-6=1.
  if (x < 2) return 0;
  int k = 31 - __builtin_clz(x);
  uint32_t rev = 0;
  for (int i = 0; i < k; i++)
    if (x & (1u << i)) rev |= 1u << (k - 1 - i);
  return (uint8_t)(((1u << k) - 1) - rev);
}

// Out-of-range positions and a NULL buffer read as 0, so a decode that runs past in_len sees zero
// bytes.
uint8_t sdd1_buffer_source(Sdd1Decoder *dec, uint32_t pos) {
  const uint8_t *buf = (const uint8_t *)dec->source;
  return buf && pos < dec->source_len ? buf[pos] : 0;
}

// Here source is the Sdd1 record itself. Positions wrap at 24 bits and go through the bank
// registers like any CPU address.
uint8_t sdd1_mmc_source(Sdd1Decoder *dec, uint32_t pos) {
  return sdd1_mmc_read((Sdd1 *)dec->source, pos & 0xFFFFFF);
}

// The header byte's top two bits pick the bit-plane schedule and bits 5-4 pick the context shape.
// bit_count=4 makes the first codeword start at bit 3 of that same byte. The starting plane values
// are chosen so that every type's first get_bit lands on plane 0. For example, 0x40 goes 7^1=6,
// then (6+2)&7=0, and 0x80 goes 3^1=2, then 2^2=0.
void sdd1_decoder_prepare(Sdd1Decoder *dec, Sdd1FetchFn *fetch, const void *source, uint32_t source_len,
                          uint32_t start, uint16_t count) {
  // Zeroing starts every context at state 0 with MPS 0, and every run generator empty.
  memset(dec, 0, sizeof *dec);
  dec->fetch = fetch;
  dec->fetch_ctx = dec;
  dec->source = source;
  dec->source_len = source_len;
  dec->byte_ptr = start;
  dec->bit_count = 4;
  uint8_t h = fetch(dec, start);
  dec->bitplane_type = h & 0xC0;
  dec->contextBitsInfo = h & 0x30;
  switch (dec->bitplane_type) {
    case 0x00: dec->currBitplane = 1; break;
    case 0x40: dec->currBitplane = 7; break;
    case 0x80: dec->currBitplane = 3; break;
    default: dec->currBitplane = 0; break;
  }
  dec->out_len = count;
}

// Shifting left by bit_count and truncating to 8 bits puts the next unread bit in bit 7. A 0
// consumes one bit. A 1 pulls the following length bits, from the next byte if needed. Example:
// bit_count=6, length=2: bits come from the byte's low two bits and the next byte >>2, bit_count
// ends at 9, so byte_ptr advances and bit_count becomes 1. At most 15 bits are consumed, so one
// byte advance suffices.
static uint8_t read_codeword(Sdd1Decoder *dec, int length) {
  uint8_t first = dec->fetch(dec, dec->byte_ptr);
  uint32_t c = (uint8_t)(first << dec->bit_count);
  if (sdd1_debug())
    fprintf(stderr, "[SDD1_GCR_DEBUG] byte_ptr=%06X byte=%02X bit_count=%u len=%d c=%02X\n", dec->byte_ptr, first,
            dec->bit_count, length, c);
  dec->bit_count++;
  bool escape = false;
  if (c & 0x80) {
    // Only the MMC source wraps the next position at 24 bits. A buffer position just grows.
    uint32_t next_pos = dec->fetch == sdd1_mmc_source ? (dec->byte_ptr + 1) & 0xFFFFFF : dec->byte_ptr + 1;
    c |= dec->fetch(dec, next_pos) >> (9 - dec->bit_count);
    dec->bit_count += length;
    escape = true;
  }
  // Bit 3 set means bit_count reached 8-15, so one whole byte has been used.
  if (dec->bit_count & 8) {
    dec->byte_ptr++;
    if (dec->fetch == sdd1_mmc_source) dec->byte_ptr &= 0xFFFFFF;
    dec->bit_count &= 7;
  }
  if (sdd1_debug()) fprintf(stderr, "[SDD1_GCR] codeword=%02X%s\n", c & 0xFF, escape ? " ESCAPE" : "");
  return (uint8_t)c;
}

// The schedules are as follows. 0x00 alternates planes 0/1. 0x40 alternates within a pair and
// moves to the next pair every 128 bits (0,1 then 2,3 … wrapping after 7). 0x80 alternates within
// a pair and swaps between pairs 0/1 and 2/3 every 128 bits. 0xC0 cycles planes 0-7 by bit number.
int sdd1_get_bit(Sdd1Decoder *dec) {
  // Bit-plane of this bit.
  switch (dec->bitplane_type) {
    case 0x00:
      dec->currBitplane ^= 1;
      break;
    case 0x40:
      dec->currBitplane ^= 1;
      if ((dec->bit_number & 0x7F) == 0) dec->currBitplane = (dec->currBitplane + 2) & 7;
      break;
    case 0x80:
      dec->currBitplane ^= 1;
      if ((dec->bit_number & 0x7F) == 0) dec->currBitplane ^= 2;
      break;
    default:
      dec->currBitplane = dec->bit_number & 7;
      break;
  }
  // Context from the plane's previous bits.
  uint32_t h = dec->prev_bits[dec->currBitplane];
  // Bit 4 is the plane's parity and the low bits sample that plane's history. For 0x00, history
  // bits 8-6 go to 3-1 and bit 0 stays. The largest context is 16+15=31.
  uint32_t ctx = (uint32_t)(dec->currBitplane & 1) << 4;
  switch (dec->contextBitsInfo) {
    case 0x00: ctx |= ((h & 0x1C0) >> 5) | (h & 0x001); break;
    case 0x10: ctx |= ((h & 0x180) >> 5) | (h & 0x001); break;
    case 0x20: ctx |= ((h & 0x0C0) >> 5) | (h & 0x001); break;
    default: ctx |= ((h & 0x180) >> 5) | (h & 0x003); break;
  }
  // Probability estimation.
  uint8_t s = dec->currStatus[ctx];
  int code_num = kEvolution[s].code_num;
  uint8_t mps = dec->currentMPS[ctx];
  // Run generator.
  bool read = dec->MPScount[code_num] == 0 && dec->LPSind[code_num] == 0;
  if (sdd1_debug())
    fprintf(stderr, "[SDD1_BG_PRE] code_num=%d MPScount=%u LPSind=%u read=%d\n", code_num, dec->MPScount[code_num],
            dec->LPSind[code_num], read ? 1 : 0);
  if (read) {
    uint8_t c = read_codeword(dec, code_num);
    // A leading 1 means a run of MPS bits ending in one LPS. index keeps that 1 plus code_num
    // bits. Example: code_num 2, c=10100000b gives index 101b=5 and run_count 1, so one MPS and
    // then the LPS.
    if (c & 0x80) {
      dec->LPSind[code_num] = 1;
      uint32_t index = (uint32_t)c >> (7 - code_num);
      dec->MPScount[code_num] = run_count(index);
      if (sdd1_debug())
        fprintf(stderr, "[SDD1_GRC] LPSind=1 MPScount=%u index=%u\n", dec->MPScount[code_num], index);
    } else {
      dec->LPSind[code_num] = 0;
      // A leading 0 means 2^code_num MPS bits with no LPS; code_num 7 gives 128, which still fits
      // the byte.
      dec->MPScount[code_num] = (uint8_t)(1u << code_num);
      if (sdd1_debug()) fprintf(stderr, "[SDD1_GRC] LPSind=0 MPScount=%u\n", dec->MPScount[code_num]);
    }
  }
  if (sdd1_debug())
    fprintf(stderr, "[SDD1_BG_MID] code_num=%d MPScount=%u LPSind=%u\n", code_num, dec->MPScount[code_num],
            dec->LPSind[code_num]);
  int bit;
  // Bit 0 is the MPS, handed out while the count lasts. Once the count is 0, the owed LPS (bit 1)
  // follows and clears LPSind.
  if (dec->MPScount[code_num] > 0) {
    bit = 0;
    dec->MPScount[code_num]--;
  } else {
    bit = 1;
    dec->LPSind[code_num] = 0;
  }
  // The context's state evolves only when its generator is fully drained, not on every bit.
  bool end_of_run = dec->MPScount[code_num] == 0 && dec->LPSind[code_num] == 0;
  if (sdd1_debug()) {
    fprintf(stderr, "[SDD1_BG_POST] code_num=%d MPScount=%u LPSind=%u\n", code_num, dec->MPScount[code_num],
            dec->LPSind[code_num]);
    fprintf(stderr, "[SDD1_BG] bit=%d endOfRun=%d\n", bit, end_of_run ? 1 : 0);
  }
  if (end_of_run) {
    if (bit) {
      // The flip happens after mps was captured above, so it only changes later bits of this
      // context.
      if (s < 2) dec->currentMPS[ctx] ^= 1;
      dec->currStatus[ctx] = kEvolution[s].next_lps;
    } else {
      dec->currStatus[ctx] = kEvolution[s].next_mps;
    }
  }
  if (sdd1_debug())
    fprintf(stderr, "[SDD1_PEM] context=%u currStatus=%u code_num=%d currentMPS=%u bit=%d endOfRun=%d\n", ctx, s,
            code_num, mps, bit, end_of_run ? 1 : 0);
  // An LPS (bit 1) outputs the opposite of the predicted value. The result is shifted into this
  // plane's history; contexts only sample bits 8-0.
  int out = bit ^ mps;
  dec->prev_bits[dec->currBitplane] = (uint16_t)((dec->prev_bits[dec->currBitplane] << 1) | out);
  if (sdd1_debug())
    fprintf(stderr,
            "[SDD1_CM] bitplane_type=%02X contextBitsInfo=%02X bit_number=%u currBitplane=%u currContext=%u -> "
            "bit=%u\n",
            dec->bitplane_type, dec->contextBitsInfo, dec->bit_number, dec->currBitplane, ctx, (unsigned)out);
  // bit_number counts every decoded bit and drives the 128-bit plane switches and the 0xC0 cycle.
  dec->bit_number++;
  return out;
}

// out must hold out_len bytes, or 65536 when out_len is 0, because the do/while turns 0 into 65535
// and keeps going. For 0xC0, each byte takes eight bits, least significant first.
void sdd1_decompress_run(Sdd1Decoder *dec, uint8_t *out) {
  uint16_t count = dec->out_len;
  uint32_t pos = 0;
  if (dec->bitplane_type == 0xC0) {
    do {
      uint8_t byte = 0;
      for (int i = 0; i < 8; i++) byte |= (uint8_t)(sdd1_get_bit(dec) << i);
      out[pos++] = byte;
    } while (--count);
    return;
  }
  // Other types decode two bytes at once, with alternating bits going to first and second, most
  // significant first. The second byte is emitted on the next pass. With an odd count, the last
  // second byte is decoded but never written.
  bool have_second = false;
  uint8_t second = 0;
  do {
    if (have_second) {
      out[pos++] = second;
      have_second = false;
    } else {
      uint8_t first = 0;
      second = 0;
      for (int i = 7; i >= 0; i--) {
        first |= (uint8_t)(sdd1_get_bit(dec) << i);
        second |= (uint8_t)(sdd1_get_bit(dec) << i);
      }
      out[pos++] = first;
      have_second = true;
    }
  } while (--count);
}

// Decoding starts at offset 0 of in, and reads past in_len see zeros. A len of 0 writes 65536
// bytes. The trace covers the first 10 calls only.
void sdd1_decompress(uint8_t *out, const uint8_t *in, uint32_t in_len, uint16_t len) {
  static int calls;
  Sdd1Decoder dec;
  sdd1_decoder_prepare(&dec, sdd1_buffer_source, in, in_len, 0, len);
  sdd1_decompress_run(&dec, out);
  if (sdd1_debug() && calls < 10) {
    calls++;
    uint32_t n = len ? len : 65536;
    fprintf(stderr, "[SDD1_DECOMP_TEST] len=%d first16: ", (int)n);
    print_first16(out, n);
  }
}

// ---------------------------------------------------------------------------------------
// [SECTION] Record and lifecycle
// ---------------------------------------------------------------------------------------

typedef struct Sdd1Stream {
  // source_start is where the transfer began and source_current is where decoding stopped.
  // remaining is the count of bytes still to hand out (1-65536 while armed). decompressed marks
  // that buffer holds this transfer's output.
  uint8_t state;  // 0 idle, 1 armed
  uint32_t source_start;
  uint32_t source_current;
  uint32_t remaining;
  bool decompressed;
  uint8_t *buffer;
  uint32_t buffer_len;
  uint32_t read_pos;
} Sdd1Stream;

// source and size shadow the channel's $43n2-$43n6 writes. buffer is decoded on the first CPU read
// at source and streamed from read_pos.
typedef struct Sdd1Mirror {
  uint32_t source;
  uint16_t size;
  uint8_t armed;
  uint8_t *buffer;
  uint32_t buffer_len;
  uint32_t read_pos;
} Sdd1Mirror;

// A channel is enabled only when its bit is set in both r4800 and r4801. r4804 holds the four bank
// registers. rom is not freed here.
struct Sdd1 {
  uint8_t r4800, r4801;
  uint8_t r4804[4];
  uint8_t *rom;
  uint32_t rom_size;
  Sdd1Stream dma[8];
  Sdd1Mirror mirror[8];
};

// Zeroing the whole stream returns it to idle with no remaining count.
static void release_stream(Sdd1Stream *s) {
  free(s->buffer);
  memset(s, 0, sizeof *s);
}

// Keeps source, size and armed, so the latched DMA registers survive a release.
static void release_mirror_buffer(Sdd1Mirror *m) {
  free(m->buffer);
  m->buffer = nullptr;
  m->buffer_len = 0;
  m->read_pos = 0;
}

Sdd1 *sdd1_create(uint8_t *rom, uint32_t rom_size, uint8_t *, uint32_t) {
  Sdd1 *s = (Sdd1 *)calloc(1, sizeof(Sdd1));
  if (!s) return nullptr;
  s->rom = rom;
  // A zero size with no ROM makes every later bounds check reject.
  s->rom_size = rom ? rom_size : 0;
  return s;
}

void sdd1_destroy(Sdd1 *sdd1) {
  if (!sdd1) return;
  for (int i = 0; i < 8; i++) {
    free(sdd1->dma[i].buffer);
    free(sdd1->mirror[i].buffer);
  }
  free(sdd1);
}

// Bank registers 0,1,2,3 map $C0-$FF onto the first four 1 MB slices in order. The mirror is
// zeroed after its buffer is freed, which also drops the latched DMA registers.
void sdd1_reset(Sdd1 *sdd1) {
  if (!sdd1) return;
  sdd1->r4800 = sdd1->r4801 = 0;
  for (int i = 0; i < 4; i++) sdd1->r4804[i] = (uint8_t)i;
  for (int i = 0; i < 8; i++) {
    release_stream(&sdd1->dma[i]);
    release_mirror_buffer(&sdd1->mirror[i]);
    memset(&sdd1->mirror[i], 0, sizeof sdd1->mirror[i]);
  }
}

// Does nothing: all decoding here happens on demand inside DMA and CPU reads.
void sdd1_sync(Sdd1 *, uint64_t) {}

// ---------------------------------------------------------------------------------------
// [SECTION] Registers and mapping
// ---------------------------------------------------------------------------------------

uint8_t sdd1_read(Sdd1 *sdd1, uint16_t addr) {
  // Only the low nibble is decoded, so every address mirrors $4800, $4801 and $4804-$4807. Other
  // registers read 0.
  if (!sdd1) return 0;
  switch (addr & 0xF) {
    case 0: return sdd1->r4800;
    case 1: return sdd1->r4801;
    case 4: case 5: case 6: case 7: return sdd1->r4804[(addr & 0xF) - 4];
    default: return 0;
  }
}

void sdd1_write(Sdd1 *sdd1, uint16_t addr, uint8_t value) {
  if (!sdd1) return;
  unsigned reg = addr & 0xF;
  static int lines;
  if (reg <= 1 && sdd1_debug() && lines < 30) {
    lines++;
    fprintf(stderr, "[SDD1_WRITE] $480%d=$%02X (raw=$%04X)\n", (int)reg, value, addr);
  }
  switch (reg) {
    case 0:
      sdd1->r4800 = value;
      break;
    case 1:
      // Channel n is armed when bit n is set in both $4800 and the new value. A channel that drops
      // out loses its decoded buffer, so its next read decodes afresh.
      sdd1->r4801 = value;
      for (int n = 0; n < 8; n++) {
        Sdd1Mirror *m = &sdd1->mirror[n];
        if ((sdd1->r4800 & value) & (1u << n)) {
          m->armed = 1;
        } else if (m->armed) {
          release_mirror_buffer(m);
          m->armed = 0;
        }
      }
      break;
    case 4: case 5: case 6: case 7:
      // Bits 3-0 pick the 1 MB slice in mmc_linear, and bit 7 is the LoROM fold flag. Other bits
      // are dropped.
      sdd1->r4804[reg - 4] = value & 0x8F;
      break;
    default:
      break;
  }
}

void sdd1_dma_channel_write(Sdd1 *sdd1, uint16_t addr, uint8_t value) {
  // The channel comes from address bits 6-4 and the register from bits 3-0. For example, writes of
  // $00 to $4325 and $10 to $4326 give channel 2 a size of $1000.
  if (!sdd1 || addr < 0x4300 || addr > 0x437F) return;
  int ch = (addr >> 4) & 7;
  unsigned reg = addr & 0xF;
  Sdd1Mirror *m = &sdd1->mirror[ch];
  static int lines;
  if (reg >= 2 && reg <= 6 && sdd1_debug() && lines < 30) {
    lines++;
    fprintf(stderr, "[SDD1_CH_WRITE] ch%d $%04X=$%02X\n", ch, addr, value);
  }
  switch (reg) {
    case 2: m->source = (m->source & 0xFFFF00) | value; break;
    case 3: m->source = (m->source & 0xFF00FF) | ((uint32_t)value << 8); break;
    case 4: m->source = (m->source & 0x00FFFF) | ((uint32_t)value << 16); break;
    case 5: m->size = (uint16_t)((m->size & 0xFF00) | value); break;
    case 6: m->size = (uint16_t)((m->size & 0x00FF) | (value << 8)); break;
    default: break;
  }
}

// Address bits 21-20 pick the register, whose low nibble becomes the 1 MB slice. Example: $D12345
// uses r4805, and r4805=$02 gives offset $212345. Bits 23-22 are ignored.
static uint32_t mmc_linear(const Sdd1 *sdd1, uint32_t addr) {
  uint8_t reg = sdd1->r4804[(addr >> 20) & 3];
  return ((uint32_t)(reg & 0x0F) << 20) | (addr & 0xFFFFF);
}

// Reads outside the ROM return 0, which the trace shows as FF.
uint8_t sdd1_mmc_read(Sdd1 *sdd1, uint32_t addr) {
  if (!sdd1) return 0;
  uint32_t off = mmc_linear(sdd1, addr);
  bool inside = sdd1->rom && off < sdd1->rom_size;
  uint8_t byte = inside ? sdd1->rom[off] : 0;
  static int lines;
  if (sdd1_debug() && lines < 50) {
    lines++;
    fprintf(stderr,
            "[SDD1_MMC_READ] addr24=%06X -> linear_off=%06X rom_size=%u byte=%02X (r4804=%02X r4805=%02X r4806=%02X "
            "r4807=%02X)\n",
            addr & 0xFFFFFF, off, sdd1->rom_size, inside ? byte : 0xFF, sdd1->r4804[0], sdd1->r4804[1],
            sdd1->r4804[2], sdd1->r4804[3]);
  }
  return byte;
}

int64_t sdd1_mmc_offset(Sdd1 *sdd1, uint32_t addr) {
  if (!sdd1) return -1;
  uint32_t off = mmc_linear(sdd1, addr);
  if (mmc_map_debug()) {
    uint32_t page = addr & 0xFFF000;
    if (page == 0xC20000 || page == 0xC2D000 || page == 0xCA6000)
      fprintf(stderr, "[MMC_MAP] addr24=%06X off=%06X p4=%02X p5=%02X p6=%02X p7=%02X\n", addr & 0xFFFFFF, off,
              sdd1->r4804[0], sdd1->r4804[1], sdd1->r4804[2], sdd1->r4804[3]);
  }
  // Reports -1 instead of 0, so callers can tell a missing byte from a zero byte.
  if (!sdd1->rom || off >= sdd1->rom_size) return -1;
  return off;
}

int64_t sdd1_lorom_window_offset(Sdd1 *sdd1, uint8_t bank, uint16_t addr) {
  // Covers only banks $00-$3F and $80-$BF at $8000-$FFFF, each bank a 32 KB page.
  if (!sdd1 || !sdd1->rom || sdd1->rom_size == 0 || addr < 0x8000 || (bank & 0x7F) > 0x3F) return -1;
  uint32_t b = bank & 0x7F;
  // Banks $20-$3F (or $A0-$BF) fold onto $00-$1F when bit 7 of $4805 (or $4807) is set. Example:
  // bank $A5, address $9234 with the fold gives $29234, and without it $129234.
  if (b >= 0x20) {
    uint8_t reg = bank & 0x80 ? sdd1->r4804[3] : sdd1->r4804[1];
    if (reg & 0x80) b = bank & 0x1F;
  }
  uint32_t off = b * 32768u + (addr & 0x7FFF);
  return off < sdd1->rom_size ? (int64_t)off : -1;
}

// ---------------------------------------------------------------------------------------
// [SECTION] DMA and CPU-read streams
// ---------------------------------------------------------------------------------------

void sdd1_dma_init(Sdd1 *sdd1, int channel, uint32_t source, uint16_t count) {
  if (!sdd1 || channel < 0 || channel > 7 || !sdd1->rom || sdd1->rom_size == 0) return;
  // Channels not enabled in both registers get no stream and keep the plain DMA path.
  if (!((sdd1->r4800 & sdd1->r4801) & (1u << channel))) return;
  Sdd1Stream *s = &sdd1->dma[channel];
  release_stream(s);
  s->state = 1;
  s->source_start = s->source_current = source & 0xFFFFFF;
  // A count of 0 means 65536, and decoding waits for the first byte.
  s->remaining = count ? count : 65536;
  s->decompressed = false;
}

bool sdd1_dma_active(Sdd1 *sdd1, int channel) {
  if (!sdd1 || channel < 0 || channel > 7) return false;
  return sdd1->dma[channel].state == 1 && sdd1->dma[channel].remaining > 0;
}

uint32_t sdd1_dma_src_addr(Sdd1 *sdd1, int channel) {
  if (!sdd1 || channel < 0 || channel > 7) return 0;
  // This is the start address, not source_current.
  return sdd1->dma[channel].source_start;
}

// Clearing the $4801 bit means the channel must be re-enabled before another stream. The buffer
// stays until the next init, reset or destroy.
static void stream_done(Sdd1 *sdd1, int channel) {
  sdd1->dma[channel].state = 0;
  sdd1->r4801 &= (uint8_t)~(1u << channel);
}

uint8_t sdd1_dma_get_byte(Sdd1 *sdd1, int channel) {
  if (!sdd1_dma_active(sdd1, channel)) return 0;
  Sdd1Stream *s = &sdd1->dma[channel];
  // The first byte decodes the whole transfer at once. n=65536 becomes 0 in the uint16 cast, which
  // the decoder reads as 65536.
  if (!s->decompressed) {
    uint32_t n = s->remaining < 65536 ? s->remaining : 65536;
    free(s->buffer);
    s->buffer = nullptr;
    s->buffer_len = s->read_pos = 0;
    uint8_t *buf = (uint8_t *)g_sdd1_alloc(n, 1);
    if (!buf) {
      stream_done(sdd1, channel);
      return 0;
    }
    Sdd1Decoder dec;
    sdd1_decoder_prepare(&dec, sdd1_mmc_source, sdd1, 0, s->source_current, (uint16_t)n);
    sdd1_decompress_run(&dec, buf);
    s->buffer = buf;
    s->buffer_len = n;
    s->read_pos = 0;
    s->decompressed = true;
    // decompressed stays true until the stream ends, so later bytes never re-decode.
    s->source_current = dec.byte_ptr & 0xFFFFFF;
    static int lines;
    if (sdd1_debug() && lines < 10) {
      lines++;
      fprintf(stderr, "[SDD1_DECOMP] ch%d src=%06X size=%u decomp=%u first16: ", channel, s->source_start, n, n);
      print_first16(buf, n);
    }
  }
  uint8_t byte = 0;
  if (s->read_pos < s->buffer_len) byte = s->buffer[s->read_pos++];
  // The last byte ends the stream. A byte past buffer_len reads as 0.
  if (--s->remaining == 0) stream_done(sdd1, channel);
  return byte;
}

// Returns true only when addr equals an enabled channel's latched source. Each such read yields
// the next decoded byte, so repeated reads of one address stream the data. The first matching
// channel in order 0-7 wins, and false sends the caller to the ROM.
bool sdd1_cpu_read(Sdd1 *sdd1, uint32_t addr, uint8_t *out) {
  if (!sdd1) return false;
  uint8_t en = sdd1->r4800 & sdd1->r4801;
  static int lines, decodes;
  if (sdd1_debug() && lines < 20) {
    lines++;
    fprintf(stderr, "[SDD1_CPU_READ] addr=%06X en=$%02X r4800=$%02X r4801=$%02X\n", addr & 0xFFFFFF, en,
            sdd1->r4800, sdd1->r4801);
  }
  if (!en) return false;
  addr &= 0xFFFFFF;
  for (int n = 0; n < 8; n++) {
    Sdd1Mirror *m = &sdd1->mirror[n];
    if (!(en & (1u << n)) || m->source != addr) continue;
    if (!m->buffer) {
      // Both the buffer and the decoder treat size 0 as 65536, so they agree.
      uint32_t size = m->size ? m->size : 65536;
      uint8_t *buf = (uint8_t *)g_sdd1_alloc(size, 1);
      if (!buf) return false;
      Sdd1Decoder dec;
      sdd1_decoder_prepare(&dec, sdd1_mmc_source, sdd1, 0, addr, m->size);
      sdd1_decompress_run(&dec, buf);
      m->buffer = buf;
      m->buffer_len = size;
      m->read_pos = 0;
      if (sdd1_debug() && decodes < 10) {
        decodes++;
        fprintf(stderr, "[SDD1_CPU_DECOMP] ch%d addr=%06X size=%u first16: ", n, addr, size);
        print_first16(buf, size);
      }
    }
    // A drained channel lets the search go on to the next one.
    if (m->read_pos >= m->buffer_len) continue;
    if (out) *out = m->buffer[m->read_pos];
    m->read_pos++;
    // After the last byte, the channel is disarmed and disabled, so the next read at the address
    // goes to the ROM.
    if (m->read_pos >= m->buffer_len) {
      release_mirror_buffer(m);
      sdd1->r4801 &= (uint8_t)~(1u << n);
      m->armed = 0;
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Snapshot and diagnostics
// ---------------------------------------------------------------------------------------

void sdd1_saveload(Sdd1 *sdd1, SnapshotSerializer *ser) {
  // The same calls save and load. The bool passes through a byte so its stored size is fixed.
  // Decoded buffers and mirrors are not transferred.
  if (!sdd1 || !ser) return;
  snapshot_transfer(ser, &sdd1->r4800, 1);
  snapshot_transfer(ser, &sdd1->r4801, 1);
  snapshot_transfer(ser, sdd1->r4804, 4);
  for (int i = 0; i < 8; i++) {
    Sdd1Stream *s = &sdd1->dma[i];
    uint8_t decompressed = s->decompressed ? 1 : 0;
    snapshot_transfer(ser, &s->state, 1);
    snapshot_transfer(ser, &s->source_start, 4);
    snapshot_transfer(ser, &s->source_current, 4);
    snapshot_transfer(ser, &s->remaining, 4);
    snapshot_transfer(ser, &decompressed, 1);
    s->decompressed = decompressed != 0;
  }
}

// Stops at the first channel with more than 65536 bytes left, which is more than one decode
// produces. why must be writable with cap bytes.
int sdd1_state_valid(const Sdd1 *sdd1, char *why, size_t cap) {
  if (!sdd1) return 1;
  for (int i = 0; i < 8; i++) {
    if (sdd1->dma[i].remaining > 65536) {
      snprintf(why, cap, "the S-DD1 stream of channel %d has %u bytes left (at most 65536)", i, sdd1->dma[i].remaining);
      return 0;
    }
  }
  return 1;
}

uint32_t sdd1_decompress_to_buf(Sdd1 *sdd1, uint32_t addr, uint32_t count, uint8_t *out, uint32_t cap) {
  if (!sdd1 || !sdd1->rom || sdd1->rom_size == 0 || !count || !cap || !out) return 0;
  // Example: count 70000 with cap 100000 gives n=70000 and m=65535. Capping m keeps the uint16
  // from wrapping to 0, which would mean 65536.
  uint32_t n = count < cap ? count : cap;
  uint32_t m = n < 65535 ? n : 65535;
  Sdd1Decoder dec;
  sdd1_decoder_prepare(&dec, sdd1_mmc_source, sdd1, 0, addr & 0xFFFFFF, (uint16_t)m);
  sdd1_decompress_run(&dec, out);
  return n;
}

uint32_t sdd1_test_decompress(Sdd1 *sdd1, uint32_t addr, uint32_t count, uint8_t *out, uint32_t cap) {
  if (!sdd1 || !sdd1->rom || sdd1->rom_size == 0 || !count || !cap || !out) return 0;
  // Only the start address goes through the bank registers. The decode then reads a flat copy, so
  // it never crosses into another slice's mapping.
  int64_t off = sdd1_mmc_offset(sdd1, addr & 0xFFFFFF);
  if (off < 0) return 0;
  uint32_t n = count < cap ? count : cap;
  // The copy holds 256 bytes beyond n. Bytes past the ROM end stay as the allocator left them,
  // which is zero with the default calloc.
  uint32_t copy_len = n + 256;
  uint8_t *copy = (uint8_t *)g_sdd1_alloc(copy_len, 1);
  if (!copy) return 0;
  for (uint32_t i = 0; i < copy_len && (uint64_t)off + i < sdd1->rom_size; i++) copy[i] = sdd1->rom[off + i];
  uint32_t m = n < 65535 ? n : 65535;
  Sdd1Decoder dec;
  sdd1_decoder_prepare(&dec, sdd1_buffer_source, copy, copy_len, 0, (uint16_t)m);
  sdd1_decompress_run(&dec, out);
  free(copy);
  return n;
}
