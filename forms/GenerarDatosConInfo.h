#pragma once
// The data module's own report generation followed in a process
// information window: the window is initialised with the population's
// count, names each contract by its employee code as the loop reaches it,
// marks it finished when the loop moves on, shows the module's messages and
// the concept being computed, and its stop button ends the loop before the
// next contract. At the end, also when the generation fails, the window is
// finished (a failure also becomes its last error) and the module's
// reporting hooks are put back; the failure then goes on to the caller.

#include <QWidget>

class TDtmNmQolba;
class TFrmInfoP50;

// With a window of the caller's.
void GenerarDatosConInfo(TDtmNmQolba& dtm, TFrmInfoP50& ventana);
// With a window of its own, freed at the end.
void GenerarDatosConInfo(TDtmNmQolba& dtm, QWidget* padre = nullptr);
