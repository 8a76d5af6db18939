// Filled by the storage report.
