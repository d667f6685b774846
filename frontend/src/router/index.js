import { createRouter, createMemoryHistory } from 'vue-router';
import Home from '../views/Home.vue';
import About from '../views/About.vue';

// In-memory history: the page lives at a data address, which has no path to route on.
export default createRouter({
  history: createMemoryHistory(),
  routes: [
    { path: '/', name: 'Home', component: Home },
    { path: '/about', name: 'About', component: About },
  ],
});
