#pragma once
// Where the indebtedness calculation reports the concept it is working on:
// the generation's progress window on screen, nothing (or a log) in the
// server and the batch command. Called on the calculating thread; an
// exception thrown here stops the calculation and reaches its caller.

#include <string>

class IProgresoCalculo {
public:
    virtual ~IProgresoCalculo() = default;
    // texto: the employee code, " - " and the concept code; recNo: the
    // contract's record number in the population.
    virtual void Informar(const std::string& texto, int recNo) = 0;
};
