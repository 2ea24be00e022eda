// Pages of the gallery program: each layer's gallery source registers a page that
// renders its controls to one or more PNG files in OUTDIR. A page is a form built in
// memory. The program prints the path of every file written, and nothing else.
#pragma once

#include <QImage>
#include <string>

class TControl;

using TGalleryPageRender = void (*)(const std::string& OutDir);

// Called from a static initialiser in the page's source; returns true so that the
// source can keep the result in a constant.
bool RegisterGalleryPage(const char* Name, TGalleryPageRender Render);

// Write a page's picture to Path (a PNG file) and add it to the list of files that the
// program prints; a picture that cannot be written raises EInvalidGraphic.
void SaveGalleryPicture(TControl* Control, const std::string& Path);
void SaveGalleryPicture(const QImage& Picture, const std::string& Path);
