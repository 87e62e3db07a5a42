# Wine end-to-end tests (added below).
