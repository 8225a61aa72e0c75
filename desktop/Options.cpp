/*
 * Constructs the options dialog, passing its parent on to QDialog.
 */
#include "Options.h"

Options::Options(QWidget* parent) : QDialog(parent) {}
