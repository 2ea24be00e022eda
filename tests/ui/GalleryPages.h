// Pages of the gallery program: each layer's gallery source registers a page that
// renders its controls to OUTDIR/<name>.png. A page is a form built in memory.
#pragma once

#include <string>

using TGalleryPageRender = void (*)(const std::string& OutDir);

// Called from a static initialiser in the page's source; returns true so that the
// source can keep the result in a constant.
bool RegisterGalleryPage(const char* Name, TGalleryPageRender Render);
