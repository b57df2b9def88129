// The suite's tables. Columns the module reads or writes carry the widths
// and kinds its datasets give them; the few columns added beyond those
// (names of codes, audit columns, the login tables) keep the suite's
// three-letters-underscore-four naming.

#include "server/db/Schema.h"

#include "platform/StrUtils.h"

#include <initializer_list>

namespace server {

namespace {

// The helpers from here to `blob` fill only the leading members of ColumnDef; the rest keep their
// defaults, so a column is nullable, not identity and has width 0 unless a helper says otherwise.
ColumnDef small(const char* name) { return {name, ColumnType::SmallInt}; }
ColumnDef integer(const char* name) { return {name, ColumnType::Integer}; }
ColumnDef big(const char* name) { return {name, ColumnType::BigInt}; }
// The precision travels in `width`, the member that a Text uses for its characters, so the two
// numbers must be given in this order: total digits first, decimals second.
ColumnDef number(const char* name, int precision, int scale) { return {name, ColumnType::Number, precision, scale}; }
// 18 digits with 2 decimals leave 16 before the decimal point.
ColumnDef amount(const char* name) { return number(name, 18, 2); }
// 9 digits with 4 decimals leave 5 before the point, so 33.3333 fits without rounding.
ColumnDef percent(const char* name) { return number(name, 9, 4); }
ColumnDef text(const char* name, int width) { return {name, ColumnType::Text, width}; }
ColumnDef flag(const char* name) { return text(name, 1); }
ColumnDef memo(const char* name) { return {name, ColumnType::Memo}; }
ColumnDef date(const char* name) { return {name, ColumnType::Date}; }
ColumnDef stamp(const char* name) { return {name, ColumnType::DateTime}; }
ColumnDef blob(const char* name) { return {name, ColumnType::Blob}; }

// Takes the column by value and returns the changed copy, so it can wrap any of the helpers above,
// as in `required(text("NOM_EMPR", 80))`. Nothing else in these tables sets `nullable` to false.
ColumnDef required(ColumnDef column)
{
    column.nullable = false;
    return column;
}

// Marks a column that the database numbers when a row is inserted without a value for it. Wrap an
// `integer`, as NUM_CERT, RMT_ERRO and RMT_SESI do.
ColumnDef identity(ColumnDef column)
{
    column.identity = true;
    return column;
}

// User, moment and state ("A" added, "M" modified) of the last change.
std::vector<ColumnDef> audit() { return {text("ACT_USUA", 8), stamp("ACT_HORA"), flag("ACT_ESTA")}; }

// Joins groups of columns in the order given, and that order becomes the order of the table's
// columns. Each group is its own braced list or a call such as `audit()`, which is why the callers
// write double braces. Nothing here detects a name that appears in two groups.
std::vector<ColumnDef> columns(std::initializer_list<std::vector<ColumnDef>> parts)
{
    // The elements of an initializer_list are const, so the groups are copied into `all`, not
    // moved.
    std::vector<ColumnDef> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Makes one column per number, both ends included: `numbered("COD_NIV", 1, 7, &small)` gives
// COD_NIV1 to COD_NIV7. `make` is a plain function pointer that receives only the name, so a kind
// that also needs a width is passed as a lambda without captures, as GN_NOTAS does for its texts
// of 50.
std::vector<ColumnDef> numbered(const char* prefix, int first, int last, ColumnDef (*make)(const char*))
{
    std::vector<ColumnDef> out;
    for (int i = first; i <= last; ++i) {
        const std::string name = prefix + std::to_string(i);
        // `name` dies at the end of each turn; that is harmless because ColumnDef keeps its own
        // std::string copy.
        out.push_back(make(name.c_str()));
    }
    return out;
}

// Shorthand for long runs of codes, as in NM_PARCO; the columns come out in the order of the
// names.
std::vector<ColumnDef> smalls(std::initializer_list<const char*> names)
{
    std::vector<ColumnDef> out;
    for (const char* name : names)
        out.push_back(small(name));
    return out;
}

// Each entry gives name, description, columns, primary key and indexes, in the order of TableDef's
// members. The order of the entries is the creation order that SuiteTables promises. TableDef has
// no place for foreign keys, so links between tables exist only as equal codes, and changing the
// kind of a code in one table means changing it in the others that hold it.
std::vector<TableDef> buildTables()
{
    std::vector<TableDef> t;

    // --- Companies, places, organisation ---
    t.push_back({"GN_PAISE", "Países.", columns({{small("COD_PAIS"), text("NOM_PAIS", 40)}, audit()}), {"COD_PAIS"}, {}});
    // The three levels share one table, and the key works because the unused levels hold 0 instead
    // of null. Department 5 of a country is (country, 5, 0, 0), its municipality 1 is (country, 5,
    // 1, 0) and a locality 3 inside that is (country, 5, 1, 3).
    t.push_back({"GN_DIVIP",
                 "División política: departamentos (COD_MPIO 0), municipios (COD_LOCA 0, IND_MPIO 1) y "
                 "localidades (COD_LOCA > 0).",
                 columns({{small("COD_PAIS"), small("COD_DPTO"), small("COD_MPIO"), small("COD_LOCA"),
                           text("NOM_MPIO", 30), small("IND_MPIO")},
                          audit()}),
                 {"COD_PAIS", "COD_DPTO", "COD_MPIO", "COD_LOCA"},
                 {}});
    // COD_DIFL names a group, not a company, so several companies can share one set of flags by
    // carrying the same number.
    t.push_back({"GN_EMPRE",
                 "Empresas. COD_DIFL es el grupo de banderas digitales de la empresa (GN_DIGIF.EMP_VARI).",
                 columns({{small("COD_EMPR"), text("INI_EMPR", 10), required(text("NOM_EMPR", 80)), big("NIT_EMPR"),
                           small("PAI_EMPR"), small("COD_DIFL"), text("COD_LANG", 5), blob("BMP_REPO")},
                          audit()}),
                 {"COD_EMPR"},
                 {}});
    t.push_back({"GN_CCOST", "Centros de costo.",
                 columns({{small("COD_EMPR"), small("COD_CCOS"), required(text("NOM_CCOS", 90))}, audit()}),
                 {"COD_EMPR", "COD_CCOS"},
                 {}});
    t.push_back({"BI_CARGO", "Cargos.",
                 columns({{small("COD_EMPR"), text("COD_CARG", 6), text("NOM_CARG", 40)}, audit()}),
                 {"COD_EMPR", "COD_CARG"},
                 {}});
    // The key allows the same flag once for everybody (0, 0) and again for a country, a group or
    // both. The table does not say which row prevails; that choice belongs to whoever reads it.
    // Because 0 means "all" in EMP_VARI, it cannot also serve as the number of a group.
    t.push_back({"GN_DIGIF",
                 "Banderas digitales: un valor por bandera, para todos los países (PAI_VARI 0) o uno, y para "
                 "todas las empresas (EMP_VARI 0) o las de un grupo (GN_EMPRE.COD_DIFL).",
                 columns({{text("COD_VARI", 8), small("PAI_VARI"), small("EMP_VARI"), text("NOM_VARI", 80),
                           text("VAL_VARI", 20), flag("TIP_DATO")},
                          audit()}),
                 {"COD_VARI", "PAI_VARI", "EMP_VARI"},
                 {}});
    t.push_back({"GN_WEBSE", "Direcciones de los servicios web de la empresa por tipo de servicio.",
                 columns({{small("COD_EMPR"), text("TIP_SERV", 3), text("WES_URLU", 255)}, audit()}),
                 {"COD_EMPR", "TIP_SERV"},
                 {}});

    // --- Employees, contracts and their payroll ---
    t.push_back({"BI_EMPLE", "Empleados.",
                 columns({{small("COD_EMPR"), big("COD_EMPL"), text("TIP_DOCU", 2), text("NOM_EMPL", 25),
                           text("APE_EMPL", 25), flag("SEX_EMPL"), date("FEC_NACI"), flag("EST_CIVI"),
                           text("NAC_IONA", 20), text("COD_INTE", 12), small("PAI_RESI"), small("DTO_RESI"),
                           small("MPI_RESI")},
                          audit()}),
                 {"COD_EMPR", "COD_EMPL"},
                 {}});
    // NRO_CONT is part of the key, so one employee may hold several contracts in a company. The
    // seven level columns come from `numbered`, between IDE_ARBO and RMT_NIVE.
    t.push_back({"NM_CONTR",
                 "Contratos. IND_ACTI: A activo, I inactivo, P pensionado, J jubilado, B beneficiario.",
                 columns({{small("COD_EMPR"), big("COD_EMPL"), text("NRO_CONT", 12), text("COD_CARG", 6),
                           date("FEC_INGR"), date("FEC_ANTI"), date("FEC_VENC"), date("FEC_DEJA"), flag("IND_ACTI"),
                           flag("REG_CESA"), amount("SUE_BASI"), amount("CON_FIJ1"), amount("CON_FIJ2"),
                           amount("CON_FIJ3"), small("COD_GPRO"), flag("TIP_SALA"), flag("TIP_CONT"),
                           flag("TIP_CNFJ"), small("COD_TNOM"), small("COD_CCOS"), small("COD_CENP"),
                           small("COD_AREA"), flag("FOR_PAGO"), small("COD_ARBO"), text("IDE_ARBO", 20)},
                          numbered("COD_NIV", 1, 7, &small),
                          {integer("RMT_NIVE"), flag("IND_SIND")},
                          audit()}),
                 {"COD_EMPR", "COD_EMPL", "NRO_CONT"},
                 {}});
    // The limit can be a percentage, a value or both, so VAL_ENDE and POR_ENDE stand side by side
    // and TIP_ENDE tells which of them counts.
    t.push_back({"NM_PARES", "Parámetros de endeudamiento máximo. TIP_ENDE: P porcentaje, V valor, A ambos, N ninguno.",
                 columns({{small("COD_EMPR"), small("COD_PARE"), text("NOM_PARE", 40), amount("VAL_ENDE"),
                           flag("TIP_ENDE"), percent("POR_ENDE")},
                          audit()}),
                 {"COD_EMPR", "COD_PARE"},
                 {}});
    // The middle link between a contract and its debt limit: COD_GPRO of NM_CONTR leads here, and
    // COD_PARE leads on to NM_PARES, within the same company.
    t.push_back({"NM_GPROT", "Grupos de prototipos, cada uno con su parámetro de endeudamiento.",
                 columns({{small("COD_EMPR"), small("COD_GPRO"), text("NOM_GPRO", 40), small("COD_PARE")}, audit()}),
                 {"COD_EMPR", "COD_GPRO"},
                 {}});
    // The company alone is the key, so there is one row of settings per company. COD_BASE and
    // COD_DELI hold prototype codes, the COD_PROT of NM_TPROT and NM_PROTO.
    t.push_back({"NM_EPARC",
                 "Parámetros del reporte de nómina por empresa: COD_BASE el prototipo de la base de cálculo, "
                 "COD_DELI el de los descuentos de libranza.",
                 columns({{small("COD_EMPR"), small("COD_BASE"), small("COD_DELI"), flag("VAL_DDLY"),
                           flag("VAL_LIBR"), small("PRO_NEPR"), percent("POR_ENPR"), flag("TIP_PRIM"),
                           flag("VAL_PRIM")},
                          audit()}),
                 {"COD_EMPR"},
                 {}});
    // Codes belong to a company: the same COD_CONC may name different concepts in two companies,
    // so a join on it must also match COD_EMPR.
    t.push_back({"NM_CONCE", "Conceptos de nómina. TIP_CONC: I ingreso, E egreso.",
                 columns({{small("COD_EMPR"), small("COD_CONC"), text("NOM_CONC", 40), flag("TIP_CONC"),
                           flag("AFE_ENDE")},
                          audit()}),
                 {"COD_EMPR", "COD_CONC"},
                 {}});
    // Only the header of a prototype; its concepts are the rows of NM_PROTO with the same company
    // and COD_PROT.
    t.push_back({"NM_TPROT", "Prototipos de nómina (encabezado).",
                 columns({{small("COD_EMPR"), small("COD_PROT"), text("NOM_PROT", 40)}, audit()}),
                 {"COD_EMPR", "COD_PROT"},
                 {}});
    // RAN_VARI means nothing without UNI_VARI: 12 with M is twelve months, 12 with D is twelve
    // days. The key admits a concept only once in each prototype.
    t.push_back({"NM_PROTO",
                 "Conceptos de cada prototipo con su promedio: INC_VARI S variable; RAN_VARI meses (UNI_VARI M) "
                 "o días (D); TIP_PROM P promedio, A acumulado, U último; POR_PROM porcentaje.",
                 columns({{small("COD_EMPR"), small("COD_PROT"), small("COD_CONC"), flag("INC_VARI"),
                           small("PRI_PROT"), flag("TIP_PROM"), flag("UNI_VARI"), small("RAN_VARI"),
                           percent("POR_PROM")},
                          audit()}),
                 {"COD_EMPR", "COD_PROT", "COD_CONC"},
                 {}});
    // One row per company, with one column for each statutory concept. StatutoryConceptColumns
    // takes its list from here by the COD_ prefix, so a new COD_ column is counted as a concept at
    // once, and a column that is not a concept needs another prefix, as CAS_CONT has.
    t.push_back({"NM_PARCO", "Parámetros de conceptos por empresa: los conceptos de ley de cada clase.",
                 columns({{small("COD_EMPR")},
                          smalls({"COD_PENS", "COD_VOLU", "COD_SALU", "COD_FONS", "COD_RETE", "COD_VACT",
                                  "COD_VACD", "COD_VACR", "COD_PRI1", "COD_PRI2", "COD_CESA", "COD_CESD",
                                  "COD_INTC", "COD_INDE", "COD_SUEL", "COD_CON1", "COD_CON2", "COD_CON3",
                                  "COD_INTE", "COD_TRAN", "COD_ALIM", "COD_CSCG", "COD_RTPL", "COD_RTFI",
                                  "COD_RTRE", "COD_FORE", "COD_PERE", "COD_SARE"}),
                          audit(),
                          {integer("CAS_CONT")},
                          smalls({"COD_REMI", "COD_RMRE", "COD_RMPL", "COD_EPSA", "COD_REOI", "COD_RMOI",
                                  "COD_REOE", "COD_RMOE", "COD_RPOI", "COD_RPMI", "COD_RPOE", "COD_RPME",
                                  "COD_RCRC", "COD_AARL", "COD_HONO", "COD_RHRE", "COD_RHRM", "COD_RHOI",
                                  "COD_RHOE", "COD_RHMI", "COD_RHME", "COD_HRMI", "COD_RIMI"})}),
                 {"COD_EMPR"},
                 {}});
    // There is no primary key, so a contract may have several rows for the same concept and date,
    // and a reader has to add them up. The five key columns and four included ones of the index
    // make up the whole table; a column added here must also join `included` if the calculation
    // base is to keep reading from the index alone. The index must stay non-unique, since SQLite
    // puts the included columns in its key.
    t.push_back({"NM_ACUMU",
                 "Acumulados de nómina: lo pagado por contrato, concepto y fecha de pago. TIP_LIQU: N nómina "
                 "regular, P prima.",
                 {small("COD_EMPR"), big("COD_EMPL"), text("NRO_CONT", 12), small("COD_CONC"), date("FEC_ACUM"),
                  flag("TIP_LIQU"), number("CAN_ACUM", 12, 2), amount("VAL_ACUM"), amount("BAS_ACUM")},
                 {},
                 // The calculation base reads every other column by contract: from the index alone.
                 {{"NM_ACUMU_CONTRATO_VALORES",
                   {"COD_EMPR", "COD_EMPL", "NRO_CONT", "COD_CONC", "FEC_ACUM"},
                   false,
                   {"TIP_LIQU", "CAN_ACUM", "VAL_ACUM", "BAS_ACUM"},
                   {"NM_ACUMU_CONTRATO"}}}});

    // Keeps names and amounts as they were certified instead of pointing at the contract, so later
    // changes in BI_EMPLE or NM_CONTR do not alter an issued certificate. NOM_EMPL has 51
    // characters because BI_EMPLE allows 25 for the name and 25 for the surname, plus one between
    // them. TIP_CONT is a text of 30 here, unlike the one-character flag of NM_CONTR.
    t.push_back({"NM_CERTI",
                 "Certificados de capacidad de endeudamiento: lo que certificó cada uno, por su número (NUM_CERT, "
                 "lo numera la base de datos). IND_CABE: S la cuota solicitada cabe, N no cabe, vacío sin cuota; "
                 "VAL_DIFE lo que sobra o lo que falta. Valores en pesos enteros, como se imprimen.",
                 {identity(integer("NUM_CERT")), required(small("COD_EMPR")), big("COD_EMPL"), text("NRO_CONT", 12),
                  text("NOM_EMPL", 51), text("NOM_CARG", 40), text("TIP_CONT", 30), date("FEC_INGR"),
                  amount("SUE_BASI"), date("FEC_INIC"), date("FEC_FINA"), flag("TIP_REPO"), amount("VAL_INGR"),
                  amount("VAL_EGRE"), amount("VAL_EGLY"), amount("VAL_MAXI"), amount("VAL_DISP"),
                  amount("VAL_CUOT"), flag("IND_CABE"), amount("VAL_DIFE"), text("COD_USUA", 8), stamp("FEC_EXPE"), text("LUG_EXPE", 40)},
                 {"NUM_CERT"},
                 {{"NM_CERTI_CONTRATO", {"COD_EMPR", "COD_EMPL", "NRO_CONT"}}}});

    // --- Programs, process log, flags, counters, registration ---
    t.push_back({"GN_PROGR", "Maestro de programas.", columns({{text("COD_PROG", 8), text("NOM_PROG", 80)}, audit()}),
                 {"COD_PROG"}, {}});
    // Kept apart from GN_PROGR, under the same key, so that the routes of one installation can
    // change without touching the program master.
    t.push_back({"GN_RUTPR",
                 "Cómo se abre cada programa del maestro en esta instalación (la ayuda de un campo lo abre): "
                 "xdg-open seguido de una dirección http(s) o de una página relativa a la carpeta de los "
                 "programas, o la ruta absoluta de un programa seguida de sus argumentos.",
                 columns({{text("COD_PROG", 8), text("RUT_PROG", 255)}, audit()}), {"COD_PROG"}, {}});
    // Here the audit columns come first, unlike in most of the tables above, so the columns must
    // not be taken by position. RMT_LOGP identifies a run only together with the company, user and
    // program.
    t.push_back({"GN_LOGPR", "Encabezado del log de un proceso.",
                 columns({audit(),
                          {small("COD_EMPR"), integer("RMT_LOGP"), text("COD_USUA", 8), text("COD_PROG", 8),
                           stamp("FEC_PROC"), stamp("FEC_INIC"), stamp("FEC_FINA"), flag("EST_LOGP"),
                           text("DES_LOGP", 255)}}),
                 {"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG"},
                 {}});
    // RMT_ERRO is numbered by the database yet is only one part of a longer key. SQLite numbers a
    // column by itself only when it is the sole INTEGER PRIMARY KEY, so this table depends on the
    // identity triggers that SchemaStatements adds.
    t.push_back({"GN_DLOGE", "Detalle del log de un proceso; RMT_ERRO lo numera la base de datos.",
                 columns({audit(),
                          {small("COD_EMPR"), integer("RMT_LOGP"), text("COD_USUA", 8), text("COD_PROG", 8),
                           stamp("FEC_PROC"), identity(integer("RMT_ERRO")), integer("RMT_THRD"), memo("TXT_ERRO")}}),
                 {"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG", "RMT_ERRO", "RMT_THRD"},
                 {}});
    // RMT_FLAG is not an identity: the writer must bring the number taken from GN_CORMT. The key
    // is just company and number, so the numbering runs across all the processes of a company and
    // cannot start again for each one.
    t.push_back({"GN_DLOGF", "Banderas de un proceso, numeradas por GN_CORMT.",
                 columns({audit(),
                          {small("COD_EMPR"), integer("RMT_LOGP"), text("COD_USUA", 8), text("COD_PROG", 8),
                           stamp("FEC_PROC"), integer("RMT_FLAG"), memo("TXT_FLAG")}}),
                 {"COD_EMPR", "RMT_FLAG"},
                 {}});
    // Inserted without a column list: the order of the columns is part of the contract.
    t.push_back({"GN_CORMT", "Contadores por empresa y tabla (último número dado).",
                 {small("COD_EMPR"), text("NOM_TABL", 30), integer("RMT_MAXI")},
                 {"COD_EMPR", "NOM_TABL"},
                 {}});
    // Without a primary key, GN_RGPRO_FILA is what keeps one row per run, user, program and state.
    // An upsert needs a unique index on exactly its conflict columns, so changing this list breaks
    // the workers' statement. Nulls count as distinct in a unique index, so a row with a null in
    // one of the five columns would be inserted again instead of added to.
    t.push_back({"GN_RGPRO", "Registro del estado de los procesos en curso.",
                 {integer("RMT_IPRO"), small("COD_EMPR"), big("COD_EMPL"), text("NOM_EMPL", 128), integer("NRO_REGI"),
                  text("COD_USUA", 8), text("COD_PROG", 8), flag("RES_RGPR"), text("DES_RGPR", 255),
                  stamp("FEC_RGPR"), number("NUM_RGPR", 15, 0)},
                 {},
                 // The report process's workers add to their run's row with an upsert on GN_RGPRO_FILA.
                 {{"GN_RGPRO_PROCESO", {"COD_EMPR", "RMT_IPRO"}},
                  {"GN_RGPRO_FILA", {"COD_EMPR", "RMT_IPRO", "COD_USUA", "COD_PROG", "RES_RGPR"}, true}}});

    // --- Users, login and sessions ---
    t.push_back({"GN_TUSUA", "Tipos de usuario: A auditor, C con permisos por programa, D administrador.",
                 columns({{flag("TIP_USUA"), text("NOM_TUSU", 40)}, audit()}),
                 {"TIP_USUA"},
                 {}});
    // TIP_USUA here is the fallback; GN_USEMP carries the type that the user has in a given
    // company.
    t.push_back({"GN_USUAR",
                 "Usuarios. IND_BLOQ S bloquea el acceso con el mensaje MEN_BLOQ; TIP_USUA es el tipo por omisión.",
                 columns({{text("COD_USUA", 8), text("NOM_USUA", 80), text("USU_MBOX", 120), text("PAS_MBOX", 120),
                           text("COD_LANG", 5), flag("TIP_USUA"), flag("IND_ACTI"), flag("IND_BLOQ"),
                           text("MEN_BLOQ", 255)},
                          audit()}),
                 {"COD_USUA"},
                 {}});
    // One row per user, so a new password replaces the digest of the old one and no earlier
    // digests are kept. The string of crypto_pwhash_str takes at most 128 bytes with its
    // terminator, well within the 255 of HAS_CLAV.
    t.push_back({"GN_UCLAV",
                 "Claves de los usuarios: solo el resumen Argon2id (formato de crypto_pwhash_str), nunca la clave.",
                 columns({{text("COD_USUA", 8), required(text("HAS_CLAV", 255)), stamp("FEC_CLAV")}, audit()}),
                 {"COD_USUA"},
                 {}});
    // The same user can have a different type in each company, for example A in one and C in
    // another, because TIP_USUA sits beside the pair and not in the key.
    t.push_back({"GN_USEMP", "Empresas que cada usuario puede usar, con su tipo de usuario en cada una.",
                 columns({{text("COD_USUA", 8), small("COD_EMPR"), flag("TIP_USUA")}, audit()}),
                 {"COD_USUA", "COD_EMPR"},
                 {}});
    // The company is part of the key: a permission for a program in one company says nothing about
    // the same program in another.
    t.push_back({"GN_USPRO", "Programas que cada usuario puede usar en cada empresa (IND_ACCE S).",
                 columns({{text("COD_USUA", 8), small("COD_EMPR"), text("COD_PROG", 8), flag("IND_ACCE")}, audit()}),
                 {"COD_USUA", "COD_EMPR", "COD_PROG"},
                 {}});
    // The unique index on HAS_TOKE makes the lookup of a session by its digest quick and lets it
    // find one row at most. GN_SESIO_VENCE serves searches by expiry date, which would otherwise
    // read the whole table.
    t.push_back({"GN_SESIO",
                 "Sesiones abiertas por el inicio de sesión: el resumen del testigo (nunca el testigo), su "
                 "vencimiento y la salida del programa.",
                 {identity(integer("RMT_SESI")), required(text("HAS_TOKE", 64)), text("COD_USUA", 8),
                  small("COD_EMPR"), text("COD_PROG", 8), text("DIR_IPCL", 45), stamp("FEC_INIC"),
                  stamp("FEC_VENC"), stamp("FEC_SALI")},
                 {"RMT_SESI"},
                 {{"GN_SESIO_TESTIGO", {"HAS_TOKE"}, true}, {"GN_SESIO_VENCE", {"FEC_VENC"}}}});
    // VAL_FALL holds a user code or an address according to TIP_FALL, and with both in the key the
    // two counts never mix, even if the texts are equal. CAN_FALL is required so that adding 1 to
    // it never starts from null. An empty FEC_ESPE with IND_BLOQ S means a lock without end, so
    // FEC_ESPE must not be read on its own.
    t.push_back({"GN_FALLO",
                 "Inicios de sesión fallidos por usuario (TIP_FALL U) y por dirección (D): cuántos en la ventana, "
                 "el último, hasta cuándo se rechazan los intentos y si quedó bloqueado (IND_BLOQ S; sin "
                 "FEC_ESPE, hasta que un administrador borre la fila).",
                 {flag("TIP_FALL"), text("VAL_FALL", 64), required(integer("CAN_FALL")), stamp("FEC_ULTI"),
                  stamp("FEC_ESPE"), flag("IND_BLOQ")},
                 {"TIP_FALL", "VAL_FALL"},
                 {{"GN_FALLO_ULTIMO", {"FEC_ULTI"}}}});

    // --- Notes ---
    t.push_back({"GN_NOTAS", "Notas y alertas por forma o registro.",
                 columns({{text("FOR_NOTA", 20), integer("RMT_NOTA"), text("CAM_NOTA", 8), text("CON_CAMP", 255),
                           flag("ALE_NOTA"), flag("TIP_ALER"), stamp("FEC_ALER"), flag("CUM_ALER"),
                           text("TEM_NOTA", 50), flag("PRI_ALER"), flag("COR_ALER"), text("USU_NOTA", 8),
                           text("USU_ALTE", 8), stamp("FEC_NOTA")},
                          numbered("DES_NOT", 1, 5, [](const char* name) { return text(name, 50); }),
                          {flag("MOS_NOTA"), memo("LIT_NOTA")},
                          audit()}),
                 {"FOR_NOTA", "RMT_NOTA"},
                 {}});
    // The path is part of the key, so a note can list many files but each path only once.
    t.push_back({"GN_NFILE", "Archivos asociados a una nota (solo la ruta y su descripción).",
                 columns({audit(),
                          {text("FOR_NOTA", 20), integer("RMT_NOTA"), text("RUT_FILE", 250), text("DES_FILE", 255)}}),
                 {"FOR_NOTA", "RMT_NOTA", "RUT_FILE"},
                 {}});
    // Apart from the audit columns, every column is in the key: the row is nothing but the link,
    // and an employee is linked to a note once at most.
    t.push_back({"GN_CONOT", "Empleados relacionados con una nota.",
                 columns({audit(), {text("FOR_NOTA", 20), integer("RMT_NOTA"), small("COD_EMPR"), big("COD_EMPL")}}),
                 {"FOR_NOTA", "RMT_NOTA", "COD_EMPR", "COD_EMPL"},
                 {}});
    return t;
}

}  // namespace

// Built on the first call and then kept until the program ends. C++ guarantees that concurrent
// first calls build it once, and since the vector is const, references to its tables and columns
// stay valid.
const std::vector<TableDef>& SuiteTables()
{
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

const std::string& StatutoryConceptColumns()
{
    // If the lambda raises, the static stays uninitialised and the next call tries again.
    static const std::string columns = [] {
        std::string list;
        // Walks the table description, not a second list of names, so the result follows the
        // column order of NM_PARCO and starts "COD_PENS, COD_VOLU".
        for (const ColumnDef& c : FindTable("NM_PARCO").columns) {
            // Drops ACT_USUA, ACT_HORA, ACT_ESTA and CAS_CONT by their prefix, and COD_EMPR by
            // name because it identifies the company and not a concept.
            if (plat::SameText(c.name.substr(0, 4), "COD_") && !plat::SameText(c.name, "COD_EMPR"))
                list += (list.empty() ? "" : ", ") + c.name;
        }
        return list;
    }();
    return columns;
}

}  // namespace server
