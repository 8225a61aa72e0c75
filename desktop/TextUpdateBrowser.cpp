/*
 * Builds the text browser, passing its parent on to QTextBrowser.
 */
#include "TextUpdateBrowser.h"

TextUpdateBrowser::TextUpdateBrowser(QWidget* parent) : QTextBrowser(parent) {}
