#pragma once

// The scene graph's renderer for this machine. Without a GPU, Mesa's software rasteriser (llvmpipe
// and the LLVM it loads) costs the window about 55 MB resident and a slower first frame, for
// nothing Qt Quick's own software renderer does not draw; the in-app pages then composite in
// software too (the browser engine says once, when the first one opens, that it found no GL). A renderer the user chose
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND, QT_XCB_GL_INTEGRATION) is left alone.

// Whether this machine draws without a GPU: no render node under /dev/dri, or Mesa told to use
// software (LIBGL_ALWAYS_SOFTWARE). `driDir` is the folder of the device nodes.
bool drawsWithoutGpu(const char *driDir = "/dev/dri");

// Before the application object: keeps the X11 platform from loading GL at all when the software
// renderer will draw. Returns whether it chose the software renderer.
bool chooseSceneBackend();

// After the application object, before the first window: the software renderer, when chosen.
void applySceneBackend(bool software);
