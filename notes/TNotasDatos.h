#pragma once
// The data of the notes window: its remote datasets on GN_NOTAS, GN_NFILE
// and GN_CONOT with every rule of a note (defaults, the alert flags, the
// checks and the number of a save, the two questions of a delete, the
// files and linked employees that follow the current note, the mail of an
// alert). The window binds its controls to these datasets; the tests drive
// them directly.
//
// The connection is not owned and must outlive the object. The window
// supplies the questions and the messages; unset, a question answers Yes
// and a message is dropped.
//
// Failures: the refusals of a save raise plat::Exception with the texts
// users know, leaving the note in edit or insert; the server's errors
// raise as the datasets raise them. A failed mail never raises: it is
// shown through Mensaje after the note is saved.

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "notes/TCorreoNota.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TNotasDatos {
public:
    explicit TNotasDatos(data::SDCOMConnection* servidor = nullptr);
    TNotasDatos(const TNotasDatos&) = delete;
    TNotasDatos& operator=(const TNotasDatos&) = delete;

    // The remote server of every dataset.
    void AsignarServidor(data::SDCOMConnection* servidor);

    std::string FUsuario;
    std::string FNombreForma;
    std::string FNombreCampo;
    std::string FTemaCampo;
    std::string FAliasName;
    std::string FTituloForma;
    int32_t FRMT_NOTA = 0;
    // A note was saved or deleted since the window was shown.
    bool gBoModificado = false;

    data::SClientDataSet QryGnNotas{"QryGnNotas"};
    data::SClientDataSet QryExiste{"QryExiste"};
    data::SClientDataSet QryTemporal{"QryTemporal"};
    data::SClientDataSet QryUsuarios{"QryUsuarios"};
    data::SClientDataSet QryGnConot{"QryGnConot"};
    data::SClientDataSet QryValidar{"QryValidar"};
    data::SClientDataSet QryGnNfile{"QryGnNfile"};

    // The notes of the form (and record) for the user, and the general ones.
    void AbrirNotas();
    // The one note of the form, user and number.
    void AbrirNotaUnica(int32_t pRmtNota);
    // The one note whose upper-cased form is pStForNota, unchanged.
    void AbrirNotaForma(const std::string& pStForNota, int32_t pRmtNota);
    void CerrarNotas();
    void AbrirUsuarios();
    // Form-level notes when the field name is blank, else record-level.
    int32_t ContarNotas();
    // The highest number of the form plus one; 1 for its first note.
    int32_t SiguienteNumero();
    void AbrirArchivos();
    void AbrirEmpleados();

    // "Alta", "Media", "Baja" for "0", "1", "2"; "" otherwise.
    static std::string TextoPrioridad(const std::string& codigo);
    // The body's lines for the current note and its files.
    std::vector<std::string> CuerpoCorreo();
    // Mails the current note (EnviarCorreo); failures go to Mensaje.
    void EnviarCorreo();

    enum class TipoMensaje { Simple, Error };
    std::function<bool(const std::string& pregunta)> Preguntar;
    std::function<void(const std::string& texto, TipoMensaje tipo)> Mensaje;
    // Where the mail settings are read; plat::TextosIniPath() when empty.
    std::string ArchivoConfiguracion;

private:
    void definirConsultas();
    void enlazarEventos();
    void abrirNotasCon(const std::string& sql, const std::vector<std::pair<std::string, std::string>>& textos,
                       const std::vector<std::pair<std::string, int32_t>>& numeros);

    void nuevaNota();
    void notaEditada();
    void antesDeGuardar();
    void notaGuardada();
    void antesDeBorrar();
    void notaBorrada();
    void alertaCambiada();
    void notaActual();
    void aplicarNota();
    bool renumerar();

    void nuevoArchivo();
    void archivoEditado();
    void archivoGuardado();

    void empleadoNuevo();
    void antesDeEmpleado();
    void empleadoValidar();
    void empleadoCalcular();
    void leerEmpleado(const plat::TField& empleado);
    std::string nombreEmpleado();

    plat::Variant fechaServidor();
    bool preguntar(const std::string& texto);
    void mensaje(const std::string& texto, TipoMensaje tipo);
    TMensajeCorreo mensajeCorreo();
    std::string correoDestino(const std::string& usuario);

    data::SDCOMConnection* servidor_ = nullptr;
    bool renumerando_ = false;
    std::string errorAplicar_;
};
