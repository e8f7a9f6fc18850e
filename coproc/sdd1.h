// The S-DD1 beyond the cartridge contract of coproc.h: the decompression engine, the DMA
// stream's source address and the diagnostic decoders. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "coproc/coproc.h"

// The decompression context: lives on the caller's stack for one call, zeroed before use.
typedef struct Sdd1Decoder Sdd1Decoder;
// Byte source: the input byte at position `pos` (a buffer index, or a 24-bit SNES address).
typedef uint8_t Sdd1FetchFn(Sdd1Decoder *dec, uint32_t pos);

struct Sdd1Decoder {
  Sdd1FetchFn *fetch;
  void *fetch_ctx;
  const void *source;    // plain buffer, or the Sdd1 record
  uint32_t source_len;   // bytes of a plain buffer; positions past it read 0
  uint32_t byte_ptr;     // input position
  uint8_t bit_count;     // bit position within the byte at byte_ptr, 0 to 7
  uint8_t MPScount[8];   // per run generator: more-probable symbols left in the run
  uint8_t LPSind[8];     // per run generator: 1 while the run still ends with a less-probable one
  uint8_t currStatus[32];
  uint8_t currentMPS[32];
  uint8_t bitplane_type;
  uint8_t contextBitsInfo;
  uint8_t currBitplane;
  uint16_t prev_bits[8];  // per bit-plane, the last decoded bits, newest in bit 0
  uint16_t bit_number;
  uint16_t out_len;       // 0 means 65,536
};

uint8_t sdd1_buffer_source(Sdd1Decoder *dec, uint32_t pos);
uint8_t sdd1_mmc_source(Sdd1Decoder *dec, uint32_t pos);

// Prepares `dec` over a byte source at `start` to produce `count` bytes (0 = 65,536).
void sdd1_decoder_prepare(Sdd1Decoder *dec, Sdd1FetchFn *fetch, const void *source, uint32_t source_len,
                          uint32_t start, uint16_t count);
// Writes exactly the decoder's output length (65,536 for 0) to `out`.
void sdd1_decompress_run(Sdd1Decoder *dec, uint8_t *out);
int sdd1_get_bit(Sdd1Decoder *dec);
// Decodes `len` bytes (0 = 65,536) from a plain buffer of `in_len` bytes.
void sdd1_decompress(uint8_t *out, const uint8_t *in, uint32_t in_len, uint16_t len);

// The DMA stream's source start (0 above channel 7).
uint32_t sdd1_dma_src_addr(Sdd1 *sdd1, int channel);
// Diagnostic decoders: decode from a 24-bit address into `out`; they return min(count, cap).
uint32_t sdd1_decompress_to_buf(Sdd1 *sdd1, uint32_t addr, uint32_t count, uint8_t *out, uint32_t cap);
uint32_t sdd1_test_decompress(Sdd1 *sdd1, uint32_t addr, uint32_t count, uint8_t *out, uint32_t cap);

// The allocator the streams draw their buffers from (zeroed memory, like calloc). Tests swap it
// to see how the chip copes when memory runs out.
typedef void *Sdd1AllocFn(size_t count, size_t size);
extern Sdd1AllocFn *g_sdd1_alloc;
