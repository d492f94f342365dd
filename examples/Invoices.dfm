object Invoices: TDecimalQuery
  DatabaseName = 'shop.db'
  SQL.Strings = (
    'select I.ID, C.NAME as CUSTOMER, I.AMOUNT,'
    '       I.AMOUNT as AMOUNT_2, I.LEDGER_TOTAL, I.SHIPPING'
    'from INVOICES I join CUSTOMERS C on C.ID = I.CUSTOMER_ID'
    'order by I.ID')
  object InvoicesID: TIntegerField
    FieldName = 'ID'
  end
  object InvoicesCUSTOMER: TStringField
    FieldName = 'CUSTOMER'
    Size = 40
  end
  object InvoicesAMOUNT: TDecimalField
    FieldName = 'AMOUNT'
    Precision = 4
  end
  object InvoicesAMOUNT_2: TDecimalField
    FieldName = 'AMOUNT_2'
    DisplayLabel = 'AMOUNT AT 2'
  end
  object InvoicesLEDGER_TOTAL: TDecimalField
    FieldName = 'LEDGER_TOTAL'
    Precision = 4
  end
  object InvoicesSHIPPING: TCurrencyField
    FieldName = 'SHIPPING'
  end
end
