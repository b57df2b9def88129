#pragma once
// Reads an .xlsx back for the listing tests: the parts come out of the zip
// with `unzip -p`, then pugixml. Only what the tests look at: the first
// sheet's name, its cells (value, type, number format) and column widths.

#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace xlsxtest {

// One part of the zip; "" when it is missing.
inline std::string LeerParte(const std::string& libro, const std::string& parte)
{
    const std::string orden = "unzip -p '" + libro + "' '" + parte + "' 2>/dev/null";
    std::FILE* tubo = ::popen(orden.c_str(), "r");
    if (!tubo)
        throw std::runtime_error("no se pudo ejecutar unzip");
    std::string texto;
    char bloque[65536];
    for (std::size_t n; (n = std::fread(bloque, 1, sizeof bloque, tubo)) > 0;)
        texto.append(bloque, n);
    ::pclose(tubo);
    return texto;
}

struct Celda {
    bool Existe = false;
    std::string Tipo;     // "n", "s", "inlineStr", "b"...
    std::string Texto;    // the number as written, or the string
    std::string Formato;  // the number format code; "General" for none
};

class LibroXlsx {
public:
    explicit LibroXlsx(const std::string& ruta)
    {
        cargar(FLibro, ruta, "xl/workbook.xml");
        cargar(FHoja, ruta, "xl/worksheets/sheet1.xml");
        cargar(FEstilos, ruta, "xl/styles.xml");
        const std::string compartidas = LeerParte(ruta, "xl/sharedStrings.xml");
        if (!compartidas.empty()) {
            pugi::xml_document sst;
            sst.load_string(compartidas.c_str());
            for (pugi::xml_node si : sst.child("sst").children("si"))
                FCompartidas.push_back(si.child_value("t"));
        }
        for (pugi::xml_node nf : FEstilos.child("styleSheet").child("numFmts").children("numFmt"))
            FFormatos[nf.attribute("numFmtId").as_int()] = nf.attribute("formatCode").value();
        for (pugi::xml_node xf : FEstilos.child("styleSheet").child("cellXfs").children("xf"))
            FXf.push_back(xf.attribute("numFmtId").as_int());
    }

    std::string NombreHoja() const
    {
        return FLibro.child("workbook").child("sheets").child("sheet").attribute("name").value();
    }

    Celda Leer(const std::string& ref) const
    {
        Celda celda;
        const pugi::xml_node c =
            FHoja.child("worksheet").child("sheetData").find_child([&](pugi::xml_node fila) {
                return fila.find_child_by_attribute("c", "r", ref.c_str());
            }).find_child_by_attribute("c", "r", ref.c_str());
        if (!c)
            return celda;
        celda.Existe = true;
        celda.Tipo = c.attribute("t") ? c.attribute("t").value() : "n";
        if (celda.Tipo == "inlineStr")
            celda.Texto = c.child("is").child_value("t");
        else if (celda.Tipo == "s")
            celda.Texto = FCompartidas.at(std::stoul(c.child_value("v")));
        else
            celda.Texto = c.child_value("v");
        const std::size_t estilo = c.attribute("s").as_uint();
        celda.Formato = formato(estilo < FXf.size() ? FXf[estilo] : 0);
        return celda;
    }

    // Row numbers (1-based) in the order they were written.
    std::vector<int> Filas() const
    {
        std::vector<int> filas;
        for (pugi::xml_node fila : FHoja.child("worksheet").child("sheetData").children("row"))
            filas.push_back(fila.attribute("r").as_int());
        return filas;
    }

    // Width of column n (1-based); 0 when it has none of its own.
    double Ancho(int columna) const
    {
        for (pugi::xml_node col : FHoja.child("worksheet").child("cols").children("col"))
            if (col.attribute("min").as_int() <= columna && columna <= col.attribute("max").as_int())
                return col.attribute("width").as_double();
        return 0;
    }

private:
    static void cargar(pugi::xml_document& doc, const std::string& ruta, const char* parte)
    {
        const std::string texto = LeerParte(ruta, parte);
        if (texto.empty() || !doc.load_string(texto.c_str()))
            throw std::runtime_error(std::string("falta ") + parte + " en " + ruta);
    }

    // The built-in codes the writer may choose instead of writing the text.
    std::string formato(int id) const
    {
        static const std::map<int, std::string> integrados = {
            {0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"}, {49, "@"}};
        if (auto it = FFormatos.find(id); it != FFormatos.end())
            return it->second;
        if (auto it = integrados.find(id); it != integrados.end())
            return it->second;
        return "builtin:" + std::to_string(id);
    }

    pugi::xml_document FLibro, FHoja, FEstilos;
    std::vector<std::string> FCompartidas;
    std::map<int, std::string> FFormatos;
    std::vector<int> FXf;
};

}  // namespace xlsxtest
