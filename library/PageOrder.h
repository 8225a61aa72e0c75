#pragma once

namespace Velloran {

// How the entries of a comic are ordered into pages; stored as its number.
enum PageOrder : int {
    PageOrderNatural = 0, // numbers as numbers, letters ignoring case (NaturalOrder)
    PageOrderByName = 1   // plain byte order of the entry names
};

} // namespace Velloran
