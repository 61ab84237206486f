// Loads the page API script for page developers into this process, as a page's <script> would.
import { readFileSync } from 'node:fs'
import vm from 'node:vm'

vm.runInThisContext(readFileSync(process.env.DOVREL_PAGE_API, 'utf8'), {
  filename: 'dovrel-page-api.js'
})
