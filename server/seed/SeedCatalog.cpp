/*
 * Holds the fixed lists the demo data is drawn from: places, names, cost centres, positions,
 * indebtedness parameters, groups and payroll concepts. The lists refer to each other by code, as
 * positions do to groups and cost centres, and groups to parameters. TheSeedCatalog builds them
 * once and hands out the same read-only object afterwards. The order of entries counts as well as
 * their content, because the seeder picks by index and numbers concept priorities by position.
 */
#include "server/seed/SeedCatalog.h"

namespace server {

namespace {

// Fills the lists by position, so the values in each row must follow the field order of its
// struct. Among the places, municipality 0 marks a department and a non-zero third code a
// locality. Both have weight 0: they are stored as places, but nobody is given one as a residence,
// and people in Bogotá live at {11, 1, 0}. Changing a weight or moving a weighted row changes
// which residences the same seed gives.
SeedCatalog build()
{
    SeedCatalog c;
    // The seeder takes Colombia's code from seedcode::kColombia and not from this list, so the
    // entry here and that constant have to agree.
    c.countries = {{169, "Colombia"}, {239, "Ecuador"}, {245, "España"}, {249, "Estados Unidos"},
                   {580, "Panamá"},   {589, "Perú"},    {850, "Venezuela"}};

    // DANE codes: department, municipality within it, Bogotá's localities.
    c.places = {
        {5, 0, 0, "Antioquia", 0},          {5, 1, 0, "Medellín", 12},          {5, 88, 0, "Bello", 3},
        {5, 266, 0, "Envigado", 2},         {5, 360, 0, "Itagüí", 2},           {5, 615, 0, "Rionegro", 1},
        {8, 0, 0, "Atlántico", 0},          {8, 1, 0, "Barranquilla", 6},       {8, 758, 0, "Soledad", 2},
        {11, 0, 0, "Bogotá, D.C.", 0},      {11, 1, 0, "Bogotá, D.C.", 30},     {13, 0, 0, "Bolívar", 0},
        {13, 1, 0, "Cartagena de Indias", 4}, {15, 0, 0, "Boyacá", 0},          {15, 1, 0, "Tunja", 1},
        {15, 238, 0, "Duitama", 1},         {15, 759, 0, "Sogamoso", 1},        {17, 0, 0, "Caldas", 0},
        {17, 1, 0, "Manizales", 2},         {19, 0, 0, "Cauca", 0},             {19, 1, 0, "Popayán", 1},
        {20, 0, 0, "Cesar", 0},             {20, 1, 0, "Valledupar", 1},        {23, 0, 0, "Córdoba", 0},
        {23, 1, 0, "Montería", 1},          {25, 0, 0, "Cundinamarca", 0},      {25, 175, 0, "Chía", 2},
        {25, 269, 0, "Facatativá", 1},      {25, 290, 0, "Fusagasugá", 1},      {25, 754, 0, "Soacha", 4},
        {25, 899, 0, "Zipaquirá", 1},       {27, 0, 0, "Chocó", 0},             {27, 1, 0, "Quibdó", 1},
        {41, 0, 0, "Huila", 0},             {41, 1, 0, "Neiva", 1},             {44, 0, 0, "La Guajira", 0},
        {44, 1, 0, "Riohacha", 1},          {47, 0, 0, "Magdalena", 0},         {47, 1, 0, "Santa Marta", 2},
        {50, 0, 0, "Meta", 0},              {50, 1, 0, "Villavicencio", 2},     {52, 0, 0, "Nariño", 0},
        {52, 1, 0, "Pasto", 1},             {54, 0, 0, "Norte de Santander", 0}, {54, 1, 0, "Cúcuta", 2},
        {63, 0, 0, "Quindío", 0},           {63, 1, 0, "Armenia", 1},           {66, 0, 0, "Risaralda", 0},
        {66, 1, 0, "Pereira", 2},           {66, 170, 0, "Dosquebradas", 1},    {68, 0, 0, "Santander", 0},
        {68, 1, 0, "Bucaramanga", 3},       {68, 81, 0, "Barrancabermeja", 1},  {68, 276, 0, "Floridablanca", 1},
        {68, 307, 0, "Girón", 1},           {70, 0, 0, "Sucre", 0},             {70, 1, 0, "Sincelejo", 1},
        {73, 0, 0, "Tolima", 0},            {73, 1, 0, "Ibagué", 2},            {76, 0, 0, "Valle del Cauca", 0},
        {76, 1, 0, "Cali", 10},             {76, 109, 0, "Buenaventura", 1},    {76, 520, 0, "Palmira", 2},
        {76, 834, 0, "Tuluá", 1},           {76, 892, 0, "Yumbo", 1},           {85, 0, 0, "Casanare", 0},
        {85, 1, 0, "Yopal", 1},
        {11, 1, 1, "Usaquén", 0},           {11, 1, 2, "Chapinero", 0},         {11, 1, 3, "Santa Fe", 0},
        {11, 1, 4, "San Cristóbal", 0},     {11, 1, 5, "Usme", 0},              {11, 1, 6, "Tunjuelito", 0},
        {11, 1, 7, "Bosa", 0},              {11, 1, 8, "Kennedy", 0},           {11, 1, 9, "Fontibón", 0},
        {11, 1, 10, "Engativá", 0},         {11, 1, 11, "Suba", 0},
    };

    // Given names, chosen by the sex drawn just before. The seeder uses one entry as it stands, so
    // double names are written as a single string. Adding or moving a name can change the people
    // the same seed produces.
    c.maleNames = {"Juan Carlos", "Andrés Felipe", "Luis Fernando", "Carlos Andrés", "Jorge Enrique",
                   "José David",  "Santiago",      "Sebastián",     "Alejandro",     "Julián",
                   "Camilo",      "Diego Alejandro", "Óscar",       "Hernán",        "Jhon Jairo",
                   "Wilson",      "Édgar",         "Fabián",        "Mauricio",      "Nicolás",
                   "Juan Pablo",  "Cristian Camilo", "Germán",      "Iván Darío",    "Rubén Darío"};
    c.femaleNames = {"María Fernanda", "Luz Marina",  "Ana María",      "Diana Carolina", "Paula Andrea",
                     "Sandra Milena",  "Claudia Patricia", "Natalia",   "Valentina",      "Daniela",
                     "Laura",          "Juliana",     "Ángela María",   "Lina Marcela",   "Yolanda",
                     "Gloria Inés",    "Martha Lucía", "Catalina",      "Sofía",          "Alejandra",
                     "María José",     "Leidy Johana", "Érika",         "Mónica",         "Beatriz Elena"};
    // Two are drawn independently for each employee, so the same surname can appear twice in one
    // name. With 25 given names and 56 surnames there are 25 x 56 x 56 = 78400 combinations for
    // each sex; full names may repeat, and the identity number is what tells people apart.
    c.surnames = {"Rodríguez", "Gómez",    "González", "Martínez", "García",   "López",    "Hernández", "Sánchez",
                  "Ramírez",   "Pérez",    "Díaz",     "Muñoz",    "Rojas",    "Moreno",   "Jiménez",   "Vargas",
                  "Castro",    "Gutiérrez", "Álvarez", "Suárez",   "Torres",   "Romero",   "Ruiz",      "Ortiz",
                  "Ramos",     "Mejía",    "Valencia", "Cardona",  "Restrepo", "Ospina",   "Zapata",    "Quintero",
                  "Osorio",    "Cárdenas", "Castaño",  "Giraldo",  "Arango",   "Londoño",  "Montoya",   "Salazar",
                  "Henao",     "Agudelo",  "Betancur", "Correa",   "Mosquera", "Palacios", "Córdoba",   "Rincón",
                  "Parra",     "Peña",     "Ocampo",   "Patiño",   "Buitrago", "Acevedo",  "Bermúdez",  "Caicedo"};

    // The positions below name these codes, and a contract takes its cost centre from its
    // position's list. A code removed here must also go from those lists, or contracts would point
    // at a missing centre.
    c.costCentres = {{100, "Gerencia General"},       {110, "Contabilidad y Finanzas"},
                     {120, "Gestión Humana"},         {130, "Tecnología"},
                     {200, "Ventas Bogotá"},          {210, "Ventas Medellín"},
                     {220, "Ventas Cali"},            {300, "Producción"},
                     {310, "Logística y Distribución"}, {320, "Mantenimiento"},
                     {400, "Servicio al Cliente"},    {500, "Compras"}};

    // Each row gives the salary range, the group and the allowed cost centres, among others. Equal
    // limits mean a fixed salary: AP001 has 1067625 twice, which is 75% of the 1423500 where OP001
    // and LO001 begin, and newContract keeps it exactly. The groups used here are 1 to 5, with
    // AP001 alone in group 5.
    c.positions = {
        {"GG001", "Gerente General", 22000000, 28000000, 4, {100}, 1, false, false, 1},
        {"DF001", "Director Financiero", 12000000, 16000000, 4, {110}, 1, false, false, 1},
        {"DC001", "Director Comercial", 12000000, 15000000, 4, {200}, 1, true, false, 1},
        {"CO001", "Contador", 4500000, 6000000, 1, {110}, 2, false, false, 1},
        {"AC001", "Auxiliar Contable", 1800000, 2400000, 1, {110}, 4, false, false, 1},
        {"AN001", "Analista de Nómina", 2800000, 3600000, 1, {120}, 2, false, false, 1},
        {"PS001", "Profesional de Selección", 3000000, 3800000, 1, {120}, 2, false, false, 1},
        {"IN001", "Ingeniero de Desarrollo", 5000000, 8500000, 1, {130}, 4, false, false, 1},
        {"SO001", "Técnico de Soporte", 2000000, 2800000, 1, {130}, 3, false, true, 1},
        {"VE001", "Asesor Comercial", 1600000, 2200000, 2, {200, 210, 220}, 12, true, false, 2},
        {"VE002", "Ejecutivo de Cuenta", 3000000, 4500000, 2, {200, 210, 220}, 5, true, false, 2},
        {"OP001", "Operario de Producción", 1423500, 1800000, 3, {300}, 20, false, true, 4},
        {"OP002", "Supervisor de Planta", 2800000, 3500000, 3, {300}, 3, false, true, 3},
        {"LO001", "Auxiliar de Bodega", 1423500, 1700000, 3, {310}, 10, false, true, 3},
        {"LO002", "Conductor", 1600000, 2000000, 3, {310}, 5, false, true, 4},
        {"MA001", "Técnico de Mantenimiento", 2000000, 2600000, 3, {320}, 4, false, true, 4},
        {"SC001", "Agente de Servicio al Cliente", 1500000, 1900000, 1, {400}, 8, false, false, 1},
        {"CP001", "Analista de Compras", 2500000, 3200000, 1, {500}, 2, false, false, 1},
        {"AS001", "Asistente Administrativo", 1800000, 2300000, 1, {100}, 3, false, false, 1},
        {"AP001", "Aprendiz", 1067625, 1067625, 5, {120, 130, 300}, 4, false, false, 2},
    };

    // One parameter of each kind, the lower-case and blank forms the
    // calculation must read as "P" and "N", and a group pointing at a
    // parameter that does not exist.
    c.parameters = {{1, "Ley: 50% del ingreso", "P", 0, 50},
                    {2, "Valor fijo mensual", "V", 1300000, 0},
                    {3, "Porcentaje y valor", "A", 800000, 40},
                    {4, "Sin control de endeudamiento", "N", 0, 0},
                    {5, "Aprendices: 30% del ingreso", "p", 0, 30},
                    {6, "Temporales sin tipo", " ", 0, 0}};
    // The last number is the parameter code, which does not follow the group code: group 2 uses
    // parameter 3 and group 3 uses parameter 2. No position belongs to groups 6 and 7; contracts
    // only get there when newContract replaces the position's group. Parameter 99 is absent from
    // the list above on purpose and must stay unused.
    c.groups = {{1, "Administrativos", 1}, {2, "Comerciales", 3}, {3, "Operativos", 2},
                {4, "Directivos", 4},      {5, "Aprendices", 5},  {6, "Temporales", 6},
                {7, "Sin parámetro", 99}};

    c.concepts = {
        {1, "Sueldo básico", "I", "S", false, nullptr, nullptr, 0, 0},
        {2, "Auxilio de transporte", "I", "N", false, nullptr, nullptr, 0, 0},
        {3, "Horas extras diurnas", "I", "S", true, "P", "M", 3, 100},
        {4, "Horas extras nocturnas", "I", "S", true, "P", "M", 3, 100},
        {5, "Recargo nocturno", "I", "S", true, "P", "D", 90, 100},
        {6, "Dominicales y festivos", "I", "S", true, "A", "M", 3, 100},
        {7, "Comisiones por ventas", "I", "S", true, "P", "M", 6, 100},
        {8, "Bonificación por desempeño", "I", "S", true, "U", "M", 6, 50},
        {9, "Auxilio de alimentación", "I", "S", false, nullptr, nullptr, 0, 0},
        {10, "Prima de servicios", "I", "S", false, nullptr, nullptr, 0, 0},
        {11, "Viáticos", "I", "N", true, "A", "M", 1, 100},
        {50, "Aporte a salud", "E", "S", false, nullptr, nullptr, 0, 0},
        {51, "Aporte a pensión", "E", "S", false, nullptr, nullptr, 0, 0},
        {52, "Fondo de solidaridad pensional", "E", "S", false, nullptr, nullptr, 0, 0},
        {53, "Retención en la fuente", "E", "S", false, nullptr, nullptr, 0, 0},
        {54, "Préstamo de la empresa", "E", "S", false, nullptr, nullptr, 0, 0},
        {55, "Libranza entidad financiera", "E", "S", false, nullptr, nullptr, 0, 0},
        {56, "Cuota de cooperativa", "E", "S", false, nullptr, nullptr, 0, 0},
        {57, "Embargo judicial", "E", "S", false, nullptr, nullptr, 0, 0},
        {58, "Aporte voluntario a pensión", "E", "S", false, nullptr, nullptr, 0, 0},
        {59, "Medicina prepagada", "E", "N", false, nullptr, nullptr, 0, 0},
        {60, "Póliza de vida", "E", "S", false, nullptr, nullptr, 0, 0},
    };
    return c;
}

}  // namespace

// Gives access to the one shared catalogue; callers may keep the reference, and pointers to its
// entries, for the rest of the program.
const SeedCatalog& TheSeedCatalog()
{
    // Built on the first call, and C++ guarantees that this happens once even when several threads
    // arrive together. Because it is const and never rebuilt, the pointers the seeder keeps in its
    // weighted lists stay valid.
    static const SeedCatalog catalog = build();
    return catalog;
}

}  // namespace server
