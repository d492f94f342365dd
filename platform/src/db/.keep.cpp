// Keeps the database library buildable while it has no other sources.
