#include "Orvandel.h"

Orvandel* Orvandel::_instance = nullptr;
