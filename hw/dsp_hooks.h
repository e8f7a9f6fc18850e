// The optional shadow mixer the sound unit reports to (hw/dsp_shadow.cpp). The unit's reports
// to the audio trace go through the host services table (runtime/rtl_links.h).
#pragma once
#include <stdint.h>

typedef struct Dsp Dsp;
typedef struct ShadowVerifier ShadowVerifier;

// Shadow mixer: null unless armed; may replace the dry mix of each frame.
ShadowVerifier *dsp_shadow_create(void);
void dsp_shadow_free(ShadowVerifier *verifier);
void dsp_shadow_process(ShadowVerifier *verifier, Dsp *dsp, int left, int right,
                        int *left_out, int *right_out);
