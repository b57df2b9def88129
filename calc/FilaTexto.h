#pragma once
// One line of a table read from a lender's file: the line (CSV) or row
// (sheet) number it starts on, counted from 1, and its cells as UTF-8
// text in column order.

#include <string>
#include <vector>

struct FilaTexto {
    int Linea = 0;
    std::vector<std::string> Celdas;
};
