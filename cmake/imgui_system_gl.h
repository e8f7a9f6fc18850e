// Forced into Dear ImGui's OpenGL3 backend when it is built without its bundled GL loader
// (IMGUI_IMPL_OPENGL_LOADER_CUSTOM): the OpenGL 3 core prototypes from the system's headers,
// resolved by libGL at link time.
#pragma once
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
