#pragma once
// The rules of the query-by-example dialog that need no widgets: the
// operators it offers, what a picked date does to a value cell, the checks
// before it closes, the status letters and the incremental field search.
// All pure; dates use the process's format settings.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One operator of the combo box and of the popup menu.
struct QbeOperador {
    std::string_view Patron;  // "x=y"
    std::string_view Nombre;  // "Igual"
    std::string_view Codigo;  // what is inserted: "="
};

// The fourteen operators, in the order both lists show them.
const std::array<QbeOperador, 14>& QbeOperadores();

// The status indicator letters in the order they are tested and their boxes.
inline constexpr std::string_view kQbeLetrasIndicador = "AIPJB";

// The letters of the checked boxes (one flag per letter of
// kQbeLetrasIndicador), always in the order A, I, P, J, B.
std::string QbeLetrasMarcadas(const std::array<bool, 5>& marcadas);

// Which boxes a stored text of letters checks.
std::array<bool, 5> QbeIndicadoresDe(std::string_view letras);

// A picked date (text in the process's short date format) written with the
// dialog's output format; "/" is the process's date separator and "mmm" the
// abbreviated month. Empty when the text is no date.
std::string QbeFormatearFecha(std::string_view fechaCorta, std::string_view formato);

// The value cell after a date pick: a cell equal to the placeholder counts
// as empty; an empty cell gets the date alone, any other the trimmed value,
// a blank and the date in quotes (so "between" and two picks give a range).
std::string QbeValorConFecha(std::string_view valor, std::string_view marcador, std::string_view fecha);

// What closing with OK has to ask first.
enum class QbeCierre {
    Cerrar,          // nothing to ask
    Restringido,     // "Query Restringido a Filtrar Siempre": stays open
    PreguntarTodos,  // "Consulta Todos los Registros ?": No keeps it open
};

// `valores` are the value cells of the criteria rows. With `restringir`, the
// cells are joined as they are (a placeholder counts as a value); otherwise,
// when `preguntar`, the cells that differ from the placeholder are.
QbeCierre QbeRevisarCierre(const std::vector<std::string>& valores, bool restringir, bool preguntar,
                           std::string_view marcador);

// The first row whose description contains `texto`, ignoring letter case.
std::optional<std::size_t> QbeBuscarCampo(const std::vector<std::string>& descripciones, std::string_view texto);

// Every run of carriage returns and line feeds becomes one blank (saved
// queries keep one value per line).
std::string QbeSinSaltos(std::string_view valor);

// A stored date value that still shows a placeholder: a date separator
// next to Y, M or D ("dd/mm/yyyy", "01/MM/YYYY").
bool QbePareceMarcador(std::string_view valor);

// The date output formats of the "Formato Fecha" menu, in menu order.
const std::array<std::string_view, 8>& QbeFormatosFecha();

// A menu caption without the accelerator marks a menu may add ("&").
std::string QbeSinAceleradores(std::string_view caption);
