// Filled by the URL parser.
