/*
 * Puts the path, read as UTF-8, into the label as text.
 */
#include "PreviewLabel.h"

void PreviewLabel::SetImage(const char* path, const char*) { setText(QString::fromUtf8(path)); }
