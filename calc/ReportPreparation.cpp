/*
 * Readies the module and the company row in a fixed order: PrepareReport runs the company step
 * first and then stores the type and period, which are plain assignments that read nothing.
 */
#include "calc/ReportPreparation.h"

#include "calc/TDtmNmQolba.h"
#include "data/SClientDataSet.h"

#include "platform/Variant.h"

namespace ReportPreparation {

void PrepareReport(TDtmNmQolba& module, data::SClientDataSet& companyWithLogo, const Company& company, char type,
                   plat::TDateTime start, plat::TDateTime end)
{
    PrepareCompany(module, companyWithLogo, company);
    SetPeriod(module, type, start, end);
}

void PrepareCompany(TDtmNmQolba& module, data::SClientDataSet& companyWithLogo, const Company& company)
{
    module.PrepareForCompany(company.code, company.user, company.engine);
    OpenCompanyWithLogo(companyWithLogo, company.code);
}

void OpenCompanyWithLogo(data::SClientDataSet& companyWithLogo, int16_t company)
{
    // The parameter takes effect when the query is opened, so a dataset still open for an earlier
    // company is closed first.
    companyWithLogo.Close();
    companyWithLogo.Params().ParamByName("PSM_COD_EMPR").SetValue(plat::Variant(company));
    companyWithLogo.Open();
}

void SetPeriod(TDtmNmQolba& module, char type, plat::TDateTime start, plat::TDateTime end)
{
    module.gStTipoReporte = std::string(1, type);
    module.gDtFecInic = start;
    module.gDtFecFina = end;
}

}  // namespace ReportPreparation
