-- The fair reference of the data run, for sqlite3: what the calculation
-- base computes for June 2026, as one statement. For every active contract
-- of company 1 joined with its employee, cost centre, position, group and
-- the group's parameter (the population's own join), the regular-payroll
-- payments of each concept of the base prototype that affects
-- indebtedness, over the concept's own window (the period for a fixed
-- one; the RAN_VARI months or days up to the end for a variable one),
-- averaged as TIP_PROM asks (P by the range, A accumulated, U the latest
-- date only) and scaled by POR_PROM; then income and deductions per
-- contract. SQLite's month arithmetic rolls a missing day over where the
-- server clamps it: the same work, a day apart at most in a window.
WITH periodo AS (SELECT '2026-06-01' AS inicio, '2026-06-30' AS fin),
reglas AS (
  SELECT A.COD_CONC, B.TIP_CONC,
         A.INC_VARI = 'S' AND COALESCE(A.RAN_VARI, 0) > 0 AS variable,
         COALESCE(NULLIF(TRIM(A.TIP_PROM), ''), 'A') AS promedio,
         COALESCE(NULLIF(TRIM(A.UNI_VARI), ''), 'M') AS unidad,
         COALESCE(A.RAN_VARI, 0) AS rango, COALESCE(A.POR_PROM, 0) AS porcentaje
  FROM NM_EPARC E
  JOIN NM_PROTO A ON A.COD_EMPR = E.COD_EMPR AND A.COD_PROT = E.COD_BASE
  JOIN NM_CONCE B ON B.COD_EMPR = A.COD_EMPR AND B.COD_CONC = A.COD_CONC
  WHERE E.COD_EMPR = 1 AND B.AFE_ENDE = 'S'),
ventanas AS (
  SELECT R.*, P.fin AS hasta,
         CASE WHEN NOT R.variable THEN P.inicio
              WHEN R.unidad = 'D' THEN date(P.fin, '-' || (R.rango - 1) || ' days')
              ELSE date(P.fin, '-' || R.rango || ' months', '+1 day') END AS desde,
         CASE WHEN NOT R.variable THEN 1.0
              ELSE (CASE WHEN R.promedio = 'P' THEN 1.0 / (CASE WHEN R.unidad = 'D' THEN R.rango / 30.0 ELSE R.rango END)
                         ELSE 1.0 END)
                   * (CASE WHEN R.porcentaje > 0 THEN R.porcentaje / 100.0 ELSE 1.0 END) END AS factor
  FROM reglas R, periodo P),
poblacion AS (
  SELECT B.COD_EMPL, B.NRO_CONT
  FROM BI_EMPLE A, NM_CONTR B, GN_CCOST D, BI_CARGO E, NM_GPROT F, NM_PARES G
  WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL
    AND B.COD_EMPR = D.COD_EMPR AND B.COD_CCOS = D.COD_CCOS
    AND B.COD_EMPR = E.COD_EMPR AND B.COD_CARG = E.COD_CARG
    AND F.COD_EMPR = B.COD_EMPR AND F.COD_GPRO = B.COD_GPRO
    AND F.COD_EMPR = G.COD_EMPR AND F.COD_PARE = G.COD_PARE
    AND B.IND_ACTI <> 'I' AND B.COD_EMPR = 1),
pagos AS (
  SELECT P.COD_EMPL, P.NRO_CONT, V.COD_CONC, V.TIP_CONC, V.variable, V.promedio, V.factor,
         N.FEC_ACUM, N.CAN_ACUM, N.VAL_ACUM, N.BAS_ACUM,
         MAX(N.FEC_ACUM) OVER (PARTITION BY P.COD_EMPL, P.NRO_CONT, V.COD_CONC) AS ultima
  FROM poblacion P
  JOIN NM_ACUMU N ON N.COD_EMPR = 1 AND N.COD_EMPL = P.COD_EMPL AND N.NRO_CONT = P.NRO_CONT
  JOIN ventanas V ON V.COD_CONC = N.COD_CONC AND N.FEC_ACUM BETWEEN V.desde AND V.hasta
  WHERE N.TIP_LIQU = 'N'),
conceptos AS (
  SELECT COD_EMPL, NRO_CONT, COD_CONC, TIP_CONC,
         SUM(CAN_ACUM) * factor AS cantidad, SUM(VAL_ACUM) * factor AS valor, SUM(BAS_ACUM) * factor AS base
  FROM pagos
  WHERE NOT (variable AND promedio = 'U') OR FEC_ACUM = ultima
  GROUP BY COD_EMPL, NRO_CONT, COD_CONC)
SELECT COD_EMPL, NRO_CONT,
       SUM(CASE WHEN TIP_CONC = 'I' THEN valor ELSE 0 END) AS ingresos,
       SUM(CASE WHEN TIP_CONC = 'E' THEN valor ELSE 0 END) AS egresos,
       SUM(cantidad), SUM(base)
FROM conceptos
GROUP BY COD_EMPL, NRO_CONT;
