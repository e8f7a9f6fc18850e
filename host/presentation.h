// The presentation: turns the picture planes into the window's image. For each picture width
// (256, 398 for 16:9, 796 for 32:9; 224 rows) it keeps a scene texture, a HUD texture and a
// composite target; each frame the styled scene is drawn into the composite, the HUD blended
// over it unfiltered, and the composite drawn through the renderer's logical presentation. The
// visual style is computed on the processor over the scene plane before it reaches its texture
// (host/visual_style.h), so it never touches the HUD. Also validates presented frames against
// the source planes and saves PNG screenshots of the window. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct HovraPresentation HovraPresentation;

// Margin of the central 256 columns in a picture of widescreen mode 0, 1 or 2; its width.
int HovraPresentationMargin(int mode);
int HovraPresentationWidth(int mode);

HovraPresentation *HovraPresentationCreate(struct SDL_Window *window, bool legacy);
// True when the visual styles are drawn (everywhere but the legacy presentation).
bool HovraPresentationHasShader(const HovraPresentation *p);
void HovraPresentationDestroy(HovraPresentation *p);
struct SDL_Renderer *HovraPresentationRenderer(const HovraPresentation *p);
struct SDL_Texture *HovraPresentationTexture(const HovraPresentation *p);
void HovraPresentationSetStyle(HovraPresentation *p, int style);
int HovraPresentationStyle(const HovraPresentation *p);
void HovraPresentationSetWidescreen(HovraPresentation *p, int mode);
// Scene and HUD planes of 224 rows (pitch = width x 4); HUD may be null in legacy. False when a
// texture update fails (SDL error set).
bool HovraPresentationUpload(HovraPresentation *p, const uint32_t *scene, const uint32_t *hud);
bool HovraPresentationUploadWide(HovraPresentation *p, const uint32_t *scene, const uint32_t *hud);
bool HovraPresentationUploadUltra(HovraPresentation *p, const uint32_t *scene, const uint32_t *hud);
bool HovraPresentationDraw(HovraPresentation *p);
// The current width's composite as a surface (null in legacy or on failure).
struct SDL_Surface *HovraPresentationReadComposite(HovraPresentation *p);
// Validation of the composite against the sources; false with the SDL error set on a mismatch.
bool HovraPresentationMatchesMasked(HovraPresentation *p, const uint32_t *frame, const uint32_t *mask);
bool HovraPresentationMatches(HovraPresentation *p, const uint32_t *frame);
bool HovraPresentationMatchesWide(HovraPresentation *p, const uint32_t *scene, const uint32_t *hud, bool filtered);

// Saves the window's output as "<folder>/Hovra_<UTC time>_<counter>.png"; true with the path.
bool HovraScreenshotSave(struct SDL_Renderer *renderer, const char *folder, char *path, size_t size);
