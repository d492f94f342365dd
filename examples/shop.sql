-- The example shop: customers and their invoices. `voskel example --create DATABASE` runs this
-- script (it is built into the program) as one transaction; it works on SQLite and on
-- PostgreSQL. Where CUSTOMERS or INVOICES exist already, the command refuses unless given
-- --force, which runs the DROP statements below and so starts the shop afresh.
--
-- What the invoices show:
--   AMOUNT        DECIMAL(12,4): four places stored. A TDecimalField shows them rounded half away
--                 from zero to its precision: at the default precision 2, 1.2350 -> 1.24,
--                 -1.2350 -> -1.24, 1.2349 -> 1.23, 2.0050 -> 2.01, 99.9950 -> 100 and
--                 0.0049 -> 0 (the default display text writes no trailing zeros; --currency
--                 or a display format such as '0.00' does).
--   LEDGER_TOTAL  NUMERIC(30,4): one value (1000000000000000, 10^15) lies beyond the Currency
--                 range (about 9.22 * 10^14), so the field shows "BCD Overflow" there.
--   SHIPPING      MONEY: a currency column keeps its own field class (TCurrencyField).
--   WEIGHT_KG     REAL: a floating-point column keeps TFloatField.
--   NULLs in every nullable column: an empty cell in the grid.

DROP TABLE IF EXISTS INVOICES;
DROP TABLE IF EXISTS CUSTOMERS;

CREATE TABLE CUSTOMERS (
  ID INTEGER PRIMARY KEY,
  NAME VARCHAR(40) NOT NULL,
  CITY VARCHAR(30),
  CREDIT_LIMIT DECIMAL(12,4)
);

CREATE TABLE INVOICES (
  ID INTEGER PRIMARY KEY,
  CUSTOMER_ID INTEGER NOT NULL REFERENCES CUSTOMERS (ID),
  ISSUED DATE,
  AMOUNT DECIMAL(12,4),
  LEDGER_TOTAL NUMERIC(30,4),
  SHIPPING MONEY,
  WEIGHT_KG REAL,
  NOTE VARCHAR(60)
);

INSERT INTO CUSTOMERS (ID, NAME, CITY, CREDIT_LIMIT) VALUES (1, 'Acme Tools', 'Springfield', 5000.0000);
INSERT INTO CUSTOMERS (ID, NAME, CITY, CREDIT_LIMIT) VALUES (2, 'Bluebird Books', 'Riverton', 1250.5050);
INSERT INTO CUSTOMERS (ID, NAME, CITY, CREDIT_LIMIT) VALUES (3, 'Corner Cafe, Ltd.', NULL, NULL);

INSERT INTO INVOICES (ID, CUSTOMER_ID, ISSUED, AMOUNT, LEDGER_TOTAL, SHIPPING, WEIGHT_KG, NOTE)
  VALUES (1, 1, '2024-03-01', 1.2350, 1.2350, 4.95, 0.5, 'half a cent: rounds up');
INSERT INTO INVOICES (ID, CUSTOMER_ID, ISSUED, AMOUNT, LEDGER_TOTAL, SHIPPING, WEIGHT_KG, NOTE)
  VALUES (2, 1, '2024-03-02', -1.2350, 0.0000, 0, NULL, 'credit note: rounds away from zero');
INSERT INTO INVOICES (ID, CUSTOMER_ID, ISSUED, AMOUNT, LEDGER_TOTAL, SHIPPING, WEIGHT_KG, NOTE)
  VALUES (3, 2, '2024-03-05', 1.2349, 2.4699, 12.50, 2.25, 'just below the half: rounds down');
INSERT INTO INVOICES (ID, CUSTOMER_ID, ISSUED, AMOUNT, LEDGER_TOTAL, SHIPPING, WEIGHT_KG, NOTE)
  VALUES (4, 2, '2024-03-09', 2.0050, 4.4749, 4.95, 1.25, NULL);
INSERT INTO INVOICES (ID, CUSTOMER_ID, ISSUED, AMOUNT, LEDGER_TOTAL, SHIPPING, WEIGHT_KG, NOTE)
  VALUES (5, 3, '2024-04-01', 99.9950, 104.4699, NULL, 0.75, 'carries into the next unit');
INSERT INTO INVOICES (ID, CUSTOMER_ID, ISSUED, AMOUNT, LEDGER_TOTAL, SHIPPING, WEIGHT_KG, NOTE)
  VALUES (6, 3, '2024-04-02', 0.0049, 1000000000000000, 0, 0.125, 'ledger beyond the Currency range');
INSERT INTO INVOICES (ID, CUSTOMER_ID, ISSUED, AMOUNT, LEDGER_TOTAL, SHIPPING, WEIGHT_KG, NOTE)
  VALUES (7, 1, NULL, NULL, NULL, NULL, NULL, 'nothing known yet');
