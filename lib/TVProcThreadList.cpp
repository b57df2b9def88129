/*
 * Splits a population of rows into filters, can make one thread object per filter, and runs the
 * objects on a limited set of workers. GenerarFiltrosQBE turns the dataset's rows into conditions
 * and hands each full slice to Add, which copies the list's session, parameters and handlers to
 * the new object. IniciarEjecucion queues the objects and starts the workers, which draw them
 * through the shared index next_; results stay in the objects until LimpiarHilos. Session fields,
 * FunctionName, DCOMCli and handlers must be set before Add, since later changes do not reach
 * objects already made.
 */
#include "lib/TVProcThreadList.h"

#include "data/ThreadSlice.h"

#include "platform/DateFormat.h"
#include "platform/DisabledControls.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"
#include "platform/TField.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <thread>

namespace lib {

using plat::Variant;

namespace {

constexpr const char* kCrLf = "\r\n";

int32_t CeilDiv(int64_t a, int64_t b)
{
    return static_cast<int32_t>((a + b - 1) / b);
}

struct FilterField {
    std::string field;
    std::string column;
};

// "NAME=COLUMN", "ALIAS.NAME" or "NAME"; "," and ";" both separate entries.
std::vector<FilterField> ParseFilterFields(const std::string& text)
{
    std::vector<FilterField> fields;
    for (const std::string& raw : plat::SplitString(plat::StringReplaceAll(text, ",", ";"), ';')) {
        const std::string entry = plat::Trim(raw);
        if (entry.empty())
            continue;
        FilterField f;
        // The equals sign is looked for first, so in "A.X=B.Y" the field is A.X and the column
        // B.Y. With only a dot, "E.COD_EMPL" reads the field COD_EMPL but filters on the full
        // E.COD_EMPL.
        if (const auto eq = entry.find('='); eq != std::string::npos) {
            f.field = plat::Trim(entry.substr(0, eq));
            f.column = plat::Trim(entry.substr(eq + 1));
            if (f.column.empty())
                f.column = f.field;
        } else if (const auto dot = entry.find('.'); dot != std::string::npos) {
            f.field = plat::Trim(entry.substr(dot + 1));
            f.column = entry;
        } else {
            f.field = f.column = entry;
        }
        fields.push_back(std::move(f));
    }
    return fields;
}

// The value as the filter writes it; "" when the field has no text.
std::string FilterValue(const plat::TField& field, const plat::FormatSettings& fs)
{
    if (plat::Trim(field.AsString()).empty())
        return {};
    switch (field.DataType()) {
    case plat::ftString:
    case plat::ftMemo:
        return data::ThreadSlice::Quoted(plat::Trim(field.AsString()));
    case plat::ftDate:
    case plat::ftDateTime:
        return data::ThreadSlice::Quoted(plat::FormatDateTime(fs.shortDateFormat, field.AsVariant().AsDateTime(), fs));
    case plat::ftTime:
        return data::ThreadSlice::Quoted(plat::FormatDateTime(fs.shortTimeFormat, field.AsVariant().AsDateTime(), fs));
    default:
        return plat::Trim(field.AsString());
    }
}

// The dataset's field of each entry, looked up once for all rows; null when absent.
std::vector<const plat::TField*> FieldsOf(const plat::TClientDataSet& ds, const std::vector<FilterField>& fields)
{
    std::vector<const plat::TField*> found;
    for (const FilterField& f : fields)
        found.push_back(ds.FindField(f.field));
    return found;
}

std::string RowCondition(const std::vector<FilterField>& fields, const std::vector<const plat::TField*>& found,
                         const plat::FormatSettings& fs)
{
    std::vector<std::string> terms;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!found[i])
            continue;
        const std::string value = FilterValue(*found[i], fs);
        if (!value.empty())
            terms.push_back(data::ThreadSlice::Term(fields[i].column, value));
    }
    return data::ThreadSlice::Row(terms);
}

void ReportProgress(TVProcThreadList& list, const plat::TClientDataSet& ds, int32_t row, int32_t total)
{
    double code = 0;
    if (const plat::TField* f = ds.FindField("COD_EMPL"); f && !f->IsNull())
        code = f->AsVariant().AsDouble();
    if (code <= 0)
        code = row;
    std::string description;
    if (const plat::TField* f = ds.FindField("APE_EMPL"))
        description = f->AsString();
    if (const plat::TField* f = ds.FindField("NOM_EMPL"))
        description += ", " + f->AsString();
    if (description.empty())
        description = "Cargando registro Nro " + std::to_string(row);
    list.OnProgress(list, code, description, row, total, "PB", "Cargando población");
}

std::string TwoDigits(int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}

}  // namespace

TVProcThreadList::TVProcThreadList() = default;

TVProcThreadList::~TVProcThreadList()
{
    // Joins first: a finishing thread may still be in the completion step under lock_.
    joinWorkers();
    threads_.clear();
}

// Uses no more threads than there are chunks of the minimum size, then spreads the rows over them,
// rounding up. With at most 4 threads, a minimum of 100 and 1000 rows: 10 chunks, 4 threads, 6
// extra; base is 400, e is 100, f is 600 / 4 = 150, so each thread gets 250. With 250 rows: 3
// chunks, 3 threads, nothing extra, and 250 / 3 rounds up to 84. No rows or no threads allowed
// leave both results at 0, and a minimum below 1 counts as 1.
void TVProcThreadList::CalcCanLimThreads(uint8_t pMaxThrd, int32_t pMinPbth, int32_t pTotPobl, int32_t& vCanThrd,
                                         int32_t& vCanPbth)
{
    vCanThrd = 0;
    vCanPbth = 0;
    const int64_t total = std::max<int32_t>(pTotPobl, 0);
    const int64_t minimum = std::max<int32_t>(pMinPbth, 1);
    const int64_t chunks = CeilDiv(total, minimum);
    const int64_t threads = std::min<int64_t>(pMaxThrd, chunks);
    if (threads <= 0)
        return;
    const int64_t extra = chunks > threads ? chunks - threads : 0;
    const int64_t base = extra != 0 ? threads * minimum : total;
    const int64_t e = CeilDiv(base, threads);
    const int64_t f = extra > 0 ? CeilDiv(std::llabs(base - total), threads) : 0;
    vCanThrd = static_cast<int32_t>(threads);
    vCanPbth = static_cast<int32_t>(e + f);
}

const std::vector<std::string>& TVProcThreadList::GenerarFiltrosQBE(uint8_t pCanHilos, int32_t pPoblHilo,
                                                                    plat::TClientDataSet& pQryQBE,
                                                                    const std::string& pFilterFields,
                                                                    bool pAgregarDuplicados, bool pCrearHilos)
{
    QBESqlFilters.clear();
    const plat::DisabledControls guard(pQryQBE);
    const plat::FormatSettings fs = plat::FormatSettings::EsCo();
    QBESqlBase = pQryQBE.CommandText();

    pQryQBE.First();
    pQryQBE.Last();
    const int32_t total = pQryQBE.RecordCount();
    CalcCanLimThreads(pCanHilos, pPoblHilo, total, CanHilos, PoblHilo);
    PoblTramo = PoblHilo;
    // Cuts a thread's share into smaller slices, but not below the minimum asked for: with a share
    // of 250, TramosPorHilo 4 and a minimum of 100, the quarter is 63 and PoblTramo becomes 100.
    // CanHilos stays as it is, so there can be more slices than workers, and a worker that ends
    // early takes another.
    if (TramosPorHilo > 1 && PoblHilo > 0)
        PoblTramo = std::max(std::min(pPoblHilo, PoblHilo), CeilDiv(PoblHilo, TramosPorHilo));
    const std::vector<FilterField> fields = ParseFilterFields(pFilterFields);
    const std::vector<const plat::TField*> found = FieldsOf(pQryQBE, fields);

    std::vector<std::string> slice;
    std::unordered_set<std::string> seen;
    auto flush = [&] {
        if (slice.empty())
            return;
        const std::string text = data::ThreadSlice::Rows(slice);
        QBESqlFilters.push_back(text);
        if (pCrearHilos)
            Add(text);
        slice.clear();
    };

    int32_t row = 0;
    for (pQryQBE.First(); !pQryQBE.Eof(); pQryQBE.Next()) {
        ++row;
        if (OnProgress)
            ReportProgress(*this, pQryQBE, row, total);
        const std::string condition = RowCondition(fields, found, fs);
        if (condition.empty())
            continue;
        // The insert runs in either case, as it stands first in the test; a repeated condition is
        // dropped only when duplicates are not wanted. The sizes come from the full row count, so
        // dropped rows can leave fewer slices than planned.
        if (!seen.insert(condition).second && !pAgregarDuplicados)
            continue;
        slice.push_back(condition);
        if (PoblTramo > 0 && static_cast<int32_t>(slice.size()) >= PoblTramo)
            flush();
    }
    // The last slice may be short of PoblTramo and would be lost without this call. It also takes
    // all the conditions in one slice when PoblTramo is 0, as happens with pCanHilos 0.
    flush();

    if (AfterGenerarFiltrosQBE)
        AfterGenerarFiltrosQBE(*this);
    return QBESqlFilters;
}

int TVProcThreadList::Add(const std::string& Filter)
{
    ValidarVariables();
    auto thread = std::make_unique<TVProcThread>();
    thread->DataIn = DataIn;
    thread->ThreadIdx = Count() + 1;
    // The index, base and filter are also written into DataIn at the places DataIn_Indexs gives; a
    // place outside the array, such as a negative one, skips the write.
    if (VarIndexValid(thread->DataIn, DataIn_Indexs.ThreadIdx))
        thread->DataIn[static_cast<std::size_t>(DataIn_Indexs.ThreadIdx)] = Variant(thread->ThreadIdx);

    thread->QBESqlBase = QBESqlBase;
    if (VarIndexValid(thread->DataIn, DataIn_Indexs.QBESqlBase) && !plat::Trim(QBESqlBase).empty())
        thread->DataIn[static_cast<std::size_t>(DataIn_Indexs.QBESqlBase)] = Variant(QBESqlBase);

    const std::string filter = plat::Trim(Filter);
    if (!filter.empty()) {
        thread->QBESqlFilter = data::ThreadSlice::Marked(filter);
        if (VarIndexValid(thread->DataIn, DataIn_Indexs.QBESqlFilter))
            thread->DataIn[static_cast<std::size_t>(DataIn_Indexs.QBESqlFilter)] = Variant(thread->QBESqlFilter);
    }
    if (VarIndexValid(thread->DataIn, DataIn_Indexs.QBESql)) {
        const std::string statement =
            plat::Trim(QBESqlBase).empty() ? thread->QBESqlFilter : completeStatement(filter);
        thread->DataIn[static_cast<std::size_t>(DataIn_Indexs.QBESql)] = Variant(statement);
    }
    return Add(std::move(thread));
}

std::string TVProcThreadList::completeStatement(const std::string& filter) const
{
    std::string statement = plat::Trim(QBESqlBase);
    std::string order;
    // The order clause is taken off first so that the condition lands before it, and is put back
    // at the end. "SELECT * FROM T WHERE A=1 ORDER BY B" with the filter C=2 gives the select,
    // then a line with AND (C=2) passed through Marked, then ORDER BY B.
    if (const auto at = plat::UpperCase(statement).find("ORDER BY"); at != std::string::npos) {
        order = CopyFromTo(statement, "ORDER BY", "[EOF]", true);
        statement.erase(at);
    }
    if (!filter.empty()) {
        const bool hasWhere = plat::UpperCase(statement).find("WHERE") != std::string::npos;
        statement += kCrLf + data::ThreadSlice::Marked((hasWhere ? "  AND (" : "  WHERE (") + filter + ")");
    }
    if (!order.empty())
        statement += kCrLf + order;
    return statement;
}

int TVProcThreadList::Add(std::unique_ptr<TVProcThread> Value)
{
    ValidarVariables();
    if (!Value)
        Value = std::make_unique<TVProcThread>();
    if (Value->ThreadIdx <= 0)
        Value->ThreadIdx = Count() + 1;
    if (Value->DataIn.IsEmptyOrNull())
        Value->DataIn = DataIn;
    static_cast<TVProcSesion&>(*Value) = *this;
    Value->FunctionName = FunctionName;
    Value->DCOMCli = DCOMCli;
    Value->Registry = Registry;
    // The list's own step replaces a handler the object brought along in every case, while the
    // three below do so only when the list has one. The lambda holds this, so the list must
    // outlive the run; its destructor joins the workers first.
    Value->AfterExecTh = [this](TVProcThread& thread) { afterExec(thread); };
    if (BeforeExecTh)
        Value->BeforeExecTh = BeforeExecTh;
    if (AfterExecUnlocked)
        Value->AfterExecUnlocked = AfterExecUnlocked;
    if (OnLog)
        Value->OnLog = OnLog;
    Value->DataOut = Variant();
    threads_.push_back(std::move(Value));
    return Count() - 1;
}

void TVProcThreadList::afterExec(TVProcThread& thread)
{
    // Under the lock the handlers of different workers run one after another, so AfterExecTh can
    // gather results in data that only it touches. Slow work here holds back the other workers.
    std::lock_guard lock(lock_);
    tiempEjecFina_ = plat::Now();
    if (AfterExecTh)
        AfterExecTh(thread);
}

// Throws at the first missing value; ParSrv and CodigoEmpresa are not checked. When nothing is
// missing it also empties FErroresEjecucion, so both Add and IniciarEjecucion discard the stored
// errors.
void TVProcThreadList::ValidarVariables()
{
    auto missing = [](const char* name) {
        throw plat::Exception(std::string("TVProcThreadList - Debe establecer un valor válido para la variable '") +
                              name + "'");
    };
    if (SessionId <= 0)
        missing("SessionId");
    const std::pair<const char*, const std::string*> texts[] = {
        {"ClientDirIP", &ClientDirIP}, {"CodProg", &CodProg},         {"AliasConn", &AliasConn},
        {"UserName", &UserName},       {"TipoUsuario", &TipoUsuario}, {"Protocolo", &Protocolo},
        {"FunctionName", &FunctionName},
    };
    for (const auto& [name, value] : texts)
        if (plat::Trim(*value).empty())
            missing(name);
    if (!DCOMCli)
        throw plat::Exception("TVProcThreadList - Debe asignar un objeto válido para la variable 'DCOMCli'");
    FErroresEjecucion.clear();
}

void TVProcThreadList::IniciarEjecucion(uint32_t Delay)
{
    ValidarVariables();
    tiempEjecInic_ = plat::Now();
    {
        std::lock_guard lock(lock_);
        tiempEjecFina_ = 0;
    }
    if (threads_.empty()) {
        // Filters exist but no objects, as after GenerarFiltrosQBE with pCrearHilos false: nothing
        // is run. With neither, one object without a filter does the whole job.
        if (!QBESqlFilters.empty())
            return;
        Add(std::string());
    }
    // Workers of an earlier run must be gone before the tokens are rewritten and next_ goes back
    // to 0, since they use both. Objects that already ran keep their result, as claim turns them
    // away.
    joinWorkers();
    // Read here, on the owner's thread: the workers never touch DCOMCli's channel.
    const std::string token = DCOMCli->SessionToken();
    for (const auto& thread : threads_) {
        thread->CallerToken = token;
        // All objects count as started before the first worker exists, so EnEjecucion includes the
        // slices still waiting and does not report the end too early.
        thread->Enqueue();
    }
    next_ = 0;
    // Threads added by hand, without GenerarFiltrosQBE, all run at once.
    const std::size_t workers = CanHilos > 0 ? std::min<std::size_t>(CanHilos, threads_.size()) : threads_.size();
    for (std::size_t i = 0; i < workers; ++i) {
        workers_.emplace_back([this] { work(); });
        if (Delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(Delay));
    }
}

void TVProcThreadList::work()
{
    // Each worker takes the next position until they run out: with 4 workers and 16 slices, the
    // first worker to end goes on with the fifth slice.
    for (std::size_t i = next_++; i < threads_.size(); i = next_++)
        threads_[i]->RunHere();
}

void TVProcThreadList::joinWorkers()
{
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

bool TVProcThreadList::EnEjecucion(uint32_t Delay) const
{
    const bool running = std::any_of(threads_.begin(), threads_.end(),
                                     [](const auto& t) { return t->Started() && !t->Finished(); });
    if (Delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(Delay));
    return running;
}

uint32_t TVProcThreadList::WaitFor(uint32_t ATimeOut)
{
    uint32_t status = kWaitObject0;
    for (const auto& thread : threads_)
        if (thread->Started() && !thread->Finished())
            status = thread->WaitFor(std::chrono::milliseconds(ATimeOut)) ? kWaitObject0 : kWaitTimeout;
    return status;
}

void TVProcThreadList::LimpiarHilos()
{
    if (EnEjecucion())
        return;
    // finished_ is set before the worker leaves Execute, so a worker may still be using its object
    // when EnEjecucion gives false; the join must come before the objects are freed.
    joinWorkers();
    threads_.clear();
}

Variant TVProcThreadList::DataOutsToArray() const
{
    // Position i belongs to object i, and one without data keeps its place. The workers write
    // DataOut without a lock, so this is to be read after the run.
    std::vector<Variant> outs;
    for (const auto& thread : threads_)
        outs.push_back(thread->DataOut);
    return Variant(std::move(outs));
}

bool TVProcThreadList::ErrorEnEjecucion() const
{
    // While slices are running the answer is false, so it tells something about errors only once
    // EnEjecucion is false.
    if (EnEjecucion())
        return false;
    return !FErroresEjecucion.empty() ||
           std::any_of(threads_.begin(), threads_.end(), [](const auto& t) { return t->EjecResult() != 0; });
}

const std::vector<std::string>& TVProcThreadList::ErroresEjecucion()
{
    // Rebuilt on every read after the run, so reading twice gives the same lines.
    if (!EnEjecucion()) {
        FErroresEjecucion.clear();
        for (const auto& thread : threads_)
            if (thread->EjecResult() != 0)
                FErroresEjecucion.push_back(plat::Trim(thread->EjecError()));
    }
    return FErroresEjecucion;
}

plat::TDateTime TVProcThreadList::TiempEjecFina() const
{
    std::lock_guard lock(lock_);
    return tiempEjecFina_;
}

plat::TDateTime TVProcThreadList::TiempoEjecucion() const
{
    if (tiempEjecInic_ == 0)
        return 0;
    const plat::TDateTime fina = TiempEjecFina();
    // Until a first slice reaches the completion step the time runs against the current clock;
    // afterwards it ends at the latest completion. Both results are in days.
    return fina != 0 ? fina - tiempEjecInic_ : plat::Now() - tiempEjecInic_;
}

bool TVProcThreadList::VarIndexValid(const Variant& A, int Idx)
{
    return A.IsArray() && !A.Elements().empty() && Idx >= 0 && Idx <= A.HighBound();
}

bool TVProcThreadList::VarIndexValid(const Variant& A, int IdxA, int IdxB)
{
    return VarIndexValid(A, IdxA) && VarIndexValid(A[static_cast<std::size_t>(IdxA)], IdxB);
}

int32_t TVProcThreadList::ExecRemoteFunctionTS(data::SDCOMConnection& DCOMConn, const std::string& FunctionName,
                                               const Variant& pDataIn, Variant& pDataOut, std::string& pStError)
{
    pDataOut = Variant();
    pStError.clear();
    try {
        if (!DCOMConn.Connected())
            DCOMConn.Open();
    } catch (const std::exception& e) {
        pStError = "Error al llamar la función remota '" + FunctionName + "'\r\nError: " + e.what();
        return 1;
    }
    return TVProcThread::ExecRemoteFunctionTS(DCOMConn, FunctionName, pDataIn, pDataOut, pStError);
}

std::string TVProcThreadList::CopyFromTo(const std::string& S, const std::string& A, const std::string& B,
                                         bool IncludeAB)
{
    // Searches an upper-case copy but cuts from S, so case is ignored in the search and kept in
    // the result. For "a (b) c" with "(" and ")", a is 2 and b is 4: the result is "(b)" with
    // IncludeAB and "b" without. A mark that is not found gives an empty text.
    const std::string upper = plat::UpperCase(S);
    const bool fromStart = plat::UpperCase(A) == "[BOF]";
    const bool toEnd = plat::UpperCase(B) == "[EOF]";
    const std::size_t a = fromStart ? 0 : upper.find(plat::UpperCase(A));
    if (a == std::string::npos)
        return {};
    const std::size_t afterA = fromStart ? 0 : a + A.size();
    const std::size_t b = toEnd ? S.size() : upper.find(plat::UpperCase(B), afterA);
    if (b == std::string::npos)
        return {};
    const std::size_t afterB = toEnd ? S.size() : b + B.size();
    return IncludeAB ? S.substr(a, afterB - a) : S.substr(afterA, b - afterA);
}

std::string TVProcThreadList::TiempoTranscurrido(plat::TDateTime aDate)
{
    // Works in whole seconds: 1.5 days are 129600 and give 01DD:12HH:00MM:00SS, while exactly 1.0
    // is not over a day and gives 24HH:00MM:00SS. The seconds lose the sign but the day test uses
    // aDate itself, so -1.5 gives 36HH:00MM:00SS.
    const auto total = static_cast<int64_t>(std::llround(std::fabs(aDate) * 86400.0));
    const int64_t days = total / 86400;
    const bool overADay = aDate > 1.0;
    const int64_t hours = overADay ? total % 86400 / 3600 : total / 3600;
    const std::string hms = TwoDigits(hours) + "HH:" + TwoDigits(total % 3600 / 60) + "MM:" +
                            TwoDigits(total % 60) + "SS";
    return overADay ? TwoDigits(days) + "DD:" + hms : hms;
}

}  // namespace lib
