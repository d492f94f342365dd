// The Decimal value class.
